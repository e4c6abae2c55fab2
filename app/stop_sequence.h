#pragma once

#include "tamsu/platform/webview_shell.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tamsu {

class Application;

// One component's part of the stop at exit. A step reports nothing; whatever fails in it is
// left as it is, and the steps after it still run.
struct StopStep {
    std::string_view name;
    std::function<void(Application&)> stop;
};

// The steps in their fixed order: browser sessions, agent runtime, notebook kernels, JupyterLab,
// gateway, ssh sessions, ACP agents, terminals, keep-awake. A component that is not built has no
// step and nothing to stop.
std::vector<StopStep> exit_stop_steps();

void run_stop_sequence(Application& app, std::vector<StopStep> const& steps);

// The loop's run events: from the exit request on no new command task runs; the stop sequence
// runs on the exit request and again on the exit, and
// on the exit the single-instance hold is let go before anything can start a new copy.
// `arm_deadline` is called at the exit request and at the exit before any stop step runs, so that
// a step that never returns cannot hold the process past its deadline.
void handle_run_event(Application& app, platform::RunEvent event,
                      std::function<void()> const& arm_deadline = {},
                      std::vector<StopStep> const& steps = exit_stop_steps());

// Asks the agent browser, when it ships beside us, to close its sessions; does not wait.
void close_managed_browsers(std::optional<std::filesystem::path> const& agent_browser);

} // namespace tamsu
