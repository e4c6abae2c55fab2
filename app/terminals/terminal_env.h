#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"
#include "tamsu/platform/process.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tamsu {

// Only ids of letters, digits, "-" and "_" have a saved-environment file.
bool is_plain_pane_id(std::string_view id);

// terminal-env/{id}.sh under the app data folder, for a plain pane id.
std::optional<std::filesystem::path> terminal_env_file(std::filesystem::path const& app_data_dir,
                                                       std::string_view id);

// For bash and zsh: writes the integration scripts (shared by all terminals) and points the shell
// at them, so that the variables exported by hand come back in the next shell of this id. Any
// failure leaves the command as it was at that point.
void prepare_shell_integration(AppEnv const& env, std::string_view id, platform::ProcessOptions& shell);

// Deletes the saved environment of `id`; silent when there is none.
void remove_terminal_env(AppEnv const& env, std::string_view id);

// Deletes every file in terminal-env that belongs to no id of `open`.
void prune_terminal_env(AppEnv const& env, std::span<std::string const> open);

} // namespace tamsu
