#pragma once

#include "core/account/hosted_models.h"
#include "core/environment/app_env.h"
#include "core/runtime/agent_server_process.h"
#include "core/runtime/proxy_settings.h"
#include "core/support/result.h"
#include "tamsu/platform/process.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tamsu {

// The MCP servers to route through the application's router: VYD_MCP_ROUTER split at ",",
// trimmed, without empty and "off" pieces ("*" when unset), plus "paper-search" when
// VYD_LITERATURE_ROUTER is "1".
std::vector<std::string> mcp_router_names();

// Asks agent-browser, when it is shipped, to close all its browsers; neither waited for nor checked.
void close_agent_browsers();

// Rebuilds the agent's profile (skills, prompts, plugins, a repaired configuration with every
// managed setting) and answers the active workspace the server is to start in.
Result<std::filesystem::path>
prepare_agent_profile(EnvState const& env, std::optional<std::vector<HostedModel>> const& hosted_models);

// Prepares the profile and starts the server in the active workspace. Runs under the runtime lock of
// the caller, which records the child it returns; the hosted models and the proxy are found
// before that lock is taken.
Result<platform::ChildProcess>
launch_agent_runtime(EnvState const& env, std::uint16_t port, std::uint64_t generation,
                     std::optional<std::vector<HostedModel>> const& hosted_models, LaunchProxy const& proxy,
                     ProjectConfig project_config);

} // namespace tamsu
