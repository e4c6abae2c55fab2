#pragma once

#include "core/environment/app_env.h"
#include "core/runtime/proxy_settings.h"
#include "core/support/result.h"
#include "tamsu/platform/environment.h"
#include "tamsu/platform/process.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tamsu {

// runtime/ssh/config when the user keeps one there; the server is only told where it is.
std::optional<std::filesystem::path> runtime_ssh_config(std::filesystem::path const& runtime);
// The shipped computer-use folder, when there is one.
std::optional<std::filesystem::path> computer_use_dir(AppEnv const& env);
// The PATH the server gets: the managed Python environment's programs first, when it exists.
std::string runtime_path_var(std::filesystem::path const& runtime);

// Whether the agent server reads the configuration that the folders it works in carry. It is
// withheld while the active workspace is a folder whose configuration would start programs the
// user has not agreed to.
enum class ProjectConfig { Read, Withheld };

// Read when the active workspace is trusted with its own agent configuration, withheld otherwise
// (and when there is no active workspace to ask about).
ProjectConfig project_config_for(AppEnv const& env);

// This process's environment with the server's own variables set: password, profile homes, HOME,
// version, PATH, plotting backend, the optional ssh, computer-use and Python settings, the
// switch that withholds the folders' own configuration, and last the proxy pairs of the setting,
// which therefore win over inherited proxy variables.
platform::Environment agent_server_environment(AppEnv const& env, EnvPairs const& proxy_pairs,
                                               ProjectConfig project_config);

// Starts `opencode serve` on 127.0.0.1:`port` in the workspace and hands its error stream to a
// monitor thread of its own, which records the server's end for this `generation`. Records the
// proxy the server starts with before the spawn, so a failed spawn leaves it changed too.
Result<platform::ChildProcess> start_agent_server(EnvState const& env, std::uint16_t port,
                                                  std::uint64_t generation,
                                                  std::filesystem::path const& workspace,
                                                  LaunchProxy const& proxy, ProjectConfig project_config);

} // namespace tamsu
