#pragma once

#include "core/environment/app_env.h"
#include "core/runtime/agent_server_process.h"
#include "core/support/result.h"

#include <optional>
#include <string>

namespace tamsu {

// The base URL of the running agent server, launching one when none runs; a launch answers once
// the new server does. Two callers at once get the same server.
Result<std::string> start_agent_runtime(EnvState const& env);

// Replaces the server, running or not, by a new one on a newly picked port, and answers once it
// answers.
Result<std::string> restart_agent_runtime(EnvState const& env);

// After a change the server reads only when it starts: a running server is replaced on the
// same port and its new base URL given; a stopped one stays stopped (none).
Result<std::optional<std::string>> relaunch_runtime_if_running(EnvState const& env);

// After the active workspace changed or the user trusted a folder: replaces a running server so
// that it withholds the folders' own agent configuration from its first request on wherever the
// active workspace asks for that, and reads it where the workspace now may have it read.
Result<void> follow_project_config_trust(EnvState const& env);

// Ends the server, if one runs. The end is still counted as an exit by its monitor.
void stop_agent_runtime(AppEnv& env);
void stop_runtime_on_exit(AppEnv& env);

} // namespace tamsu
