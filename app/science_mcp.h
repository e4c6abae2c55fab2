#pragma once

#include "core/environment/app_env.h"
#include "core/jupyter/uv_runner.h"
#include "core/support/result.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace tamsu {

// The application's private Python environment for a science MCP server: runtime/science-mcp-env.
std::filesystem::path science_mcp_env_dir(AppEnv const& env);
std::filesystem::path science_mcp_python_path(AppEnv const& env);

// The interpreter when it exists.
std::optional<std::filesystem::path> find_science_mcp_python(AppEnv const& env);

// "name" or "name==version" with a plain package name: nothing uv could read as an option, a
// path, a URL or a range.
bool is_valid_package_spec(std::string_view spec);

// Makes the environment when it has no interpreter and installs `package` into it; the
// interpreter's path. `uv` gives the program, task and environment of the uv runs.
Result<std::filesystem::path> setup_science_mcp_env(AppEnv const& env, std::string_view package,
                                                    UvRun const& uv, ProgressSink const& progress);

} // namespace tamsu
