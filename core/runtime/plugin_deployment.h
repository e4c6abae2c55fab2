#pragma once

#include "core/environment/app_env.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace tamsu {

// Copies the shipped agent plugins into the profile's configuration folder. Each deployer answers
// the deployed file's path, or nothing when the plugin is not shipped or could not be copied
// (that reported on standard error); the launch lists only the deployed ones.

// The goal plugin, after bringing the profile's package.json, package-lock.json and node_modules
// up to the shipped "@opencode-ai/plugin" version; a profile already there is only checked.
std::optional<std::filesystem::path> deploy_goal_plugin(AppEnv const& env);

// The plugin without which the browser MCP proxy refuses browser calls.
std::optional<std::filesystem::path> deploy_browser_guard(AppEnv const& env);

// A single-file plugin shipped as <resource folder>/<folder>/<file>.
std::optional<std::filesystem::path> deploy_plugin_file(AppEnv const& env, std::string_view folder,
                                                        std::string_view file);

} // namespace tamsu
