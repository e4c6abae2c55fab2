#pragma once

#include "core/runtime/app_env.h"

#include <filesystem>
#include <optional>

namespace tamsu {

// Folders of the runtime area in the app data folder; none of these creates a folder.
std::filesystem::path runtime_dir(AppEnv const& env);
std::filesystem::path runtime_xdg_config_dir(AppEnv const& env);
std::filesystem::path runtime_xdg_data_dir(AppEnv const& env);

// A file or folder shipped with the program, when it is there.
std::optional<std::filesystem::path> resource_path_if_exists(AppEnv const& env,
                                                             std::filesystem::path const& relative);

} // namespace tamsu
