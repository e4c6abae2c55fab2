#pragma once

#include "app/application.h"
#include "app/managed_states.h"
#include "core/support/json.h"
#include "core/support/result.h"
#include "tamsu/platform/process.h"

#include <chrono>
#include <filesystem>
#include <mutex>

namespace tamsu {

// The running server process, shared by the state's slot and the thread that drains its output
// and notices its end. `lock` keeps a kill from meeting the reaping.
struct JupyterServerProcess {
    explicit JupyterServerProcess(platform::ChildProcess process) : child(std::move(process)) {}

    std::mutex lock;
    platform::ChildProcess child;
};

// {installed, running, url, token, mcp_command}; url and token come from server.json whether or
// not the server runs.
Json jupyter_status_of(AppEnv const& env, JupyterState& state);

// Starts the server unless it runs; answers its status.
Result<Json> ensure_jupyter_started(Application const& app, JupyterState& state);

// Starts the server at the active workspace; the caller holds the start lock.
Result<Json> start_jupyter_server(Application const& app, JupyterState& state);

// Ends the server if one runs and clears the running flag; never fails, and a second call finds
// nothing to end.
void stop_jupyter(JupyterState& state);

// Restarts a running server at the active workspace, with the same port and token; a server that
// does not run is left alone. A failed start is printed on standard error.
void reroot_jupyter(Application const& app);

// `reroot_jupyter` in the background; returns at once.
void schedule_jupyter_reroot(Application const& app);

// Ends the server that jupyter.pid names when it is still running from our environment: a server
// left by an earlier run of the application would hold the port. Only a process whose command
// line is our jupyter-lab is touched, whatever the file says.
void clean_up_leftover_server(AppEnv const& env, std::chrono::milliseconds pause_after_kill);

} // namespace tamsu
