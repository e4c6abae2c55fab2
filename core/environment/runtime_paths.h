#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <filesystem>
#include <optional>

namespace tamsu {

// Folders of the runtime area in the app data folder; none of these creates a folder.
std::filesystem::path runtime_dir(AppEnv const& env);
std::filesystem::path runtime_xdg_config_dir(AppEnv const& env);
std::filesystem::path runtime_xdg_data_dir(AppEnv const& env);
// The agent server's configuration folder in the profile: runtime/xdg-config/opencode.
std::filesystem::path profile_config_dir(AppEnv const& env);

// Creates the runtime folder with its parents and makes it private to the user (mode 0700), also
// when it was there already: it holds the agent profile with its credentials and the sign-in record.
Result<std::filesystem::path> ensure_runtime_dir(AppEnv const& env);

// A file or folder shipped with the program, when it is there.
std::optional<std::filesystem::path> resource_path_if_exists(AppEnv const& env,
                                                             std::filesystem::path const& relative);

} // namespace tamsu
