#pragma once

#include "core/environment/app_env.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The agent server will not start on a configuration file it cannot parse, so before a launch
// such a file is moved aside, replaced by an empty object, and the move is kept as a notice
// for the front end.

// Moves `file_name` in `folder` to "<name>.broken-<milliseconds>" when it is readable and either is
// not UTF-8 or is not blank and does not parse; answers the new path, or none when the file was left
// alone.
std::optional<std::filesystem::path>
quarantine_config_file(AppEnv const& env, std::filesystem::path const& folder, std::string_view file_name);

// The notice file: runtime/config-quarantine.txt in the app data folder.
std::filesystem::path config_quarantine_path(std::filesystem::path const& app_data_dir);

// The path of the latest quarantined file, once: the notice is deleted as it is taken.
std::optional<std::string> take_quarantine_notice(AppEnv const& env);

} // namespace tamsu
