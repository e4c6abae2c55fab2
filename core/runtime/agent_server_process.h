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

// This process's environment with the server's own variables set: password, profile homes, HOME,
// version, PATH, plotting backend, the optional ssh, computer-use and Python settings, and last
// the proxy pairs of the setting, which therefore win over inherited proxy variables.
platform::Environment agent_server_environment(AppEnv const& env, EnvPairs const& proxy_pairs);

// Starts `opencode serve` on 127.0.0.1:`port` in the workspace and hands its error stream to a
// monitor thread of its own, which records the server's end for this `generation`. Records the
// proxy the server starts with before the spawn, so a failed spawn leaves it changed too.
Result<platform::ChildProcess> start_agent_server(EnvState const& env, std::uint16_t port,
                                                  std::uint64_t generation,
                                                  std::filesystem::path const& workspace,
                                                  LaunchProxy const& proxy);

} // namespace tamsu
