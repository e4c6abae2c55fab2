#include "app/stop_sequence.h"

#include "app/application.h"
#include "app/compute/awake_hold.h"
#include "app/compute/ssh_sessions.h"
#include "app/jupyter_server.h"
#include "app/terminals/acp_agents.h"
#include "app/terminals/terminal_sessions.h"
#include "core/gateway/gateway_lifecycle.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/snapshots/snapshot_hooks.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <chrono>

namespace tamsu {

void close_managed_browsers(std::optional<std::filesystem::path> const& agent_browser) {
    if (!agent_browser)
        return;
    platform::ProcessOptions options;
    options.program = *agent_browser;
    options.arguments = {"--namespace", "veyra-desktop", "close", "--all"};
    // It does its work after we have gone.
    options.lifetime = platform::ChildLifetime::OutlivesApplication;
    (void)platform::spawn_detached(options);
}

namespace {

// Threads that borrow the application wake at once on the stop; this only bounds one that is
// stuck, so that the exit stays within its deadline.
constexpr std::chrono::milliseconds borrowing_threads_limit{1000};

// The hosts are copied first, so that no session is closed while the table is held.
void close_all_ssh_sessions(SshState& state) {
    for (std::string const& host : ssh_session_hosts(state))
        close_ssh_sessions(state, host);
}

} // namespace

std::vector<StopStep> exit_stop_steps() {
    return {
        {"browser sessions",
         [](Application&) { close_managed_browsers(platform::find_sibling_exe("agent-browser")); }},
        {"agent runtime", [](Application& app) { stop_runtime_on_exit(*env_state(app)); }},
        {"notebook kernels", [](Application& app) { shutdown_kernels(*app.states().get<KernelState>()); }},
        {"JupyterLab", [](Application& app) { stop_jupyter(*app.states().get<JupyterState>()); }},
        {"gateway",
         [](Application& app) { close_gateway(*env_state(app), *app.states().get<GatewayState>()); }},
        {"workspace snapshots", [](Application&) { stop_workspace_snapshots(); }},
        {"ssh sessions", [](Application& app) { close_all_ssh_sessions(*app.states().get<SshState>()); }},
        {"acp agents",
         [](Application& app) {
             (void)stop_all_acp_agents(*app.states().get<AcpState>(), borrowing_threads_limit);
         }},
        {"terminals",
         [](Application& app) {
             (void)close_all_terminals(*app.states().get<TerminalState>(), borrowing_threads_limit);
         }},
        {"keep-awake", [](Application& app) { stop_awake_hold(*app.states().get<AwakeState>()); }},
    };
}

void run_stop_sequence(Application& app, std::vector<StopStep> const& steps) {
    for (StopStep const& step : steps) {
        try {
            step.stop(app);
        } catch (...) {
            // Stopping goes on whatever one component does.
        }
    }
}

void handle_run_event(Application& app, platform::RunEvent event, std::function<void()> const& arm_deadline,
                      std::vector<StopStep> const& steps) {
    if (event == platform::RunEvent::Ready)
        return;
    if (arm_deadline)
        arm_deadline();
    // A command that started after the stop could start a child that nothing stops.
    app.tasks().refuse_new_tasks();
    // Before the setup hook has run there is no environment and nothing was started.
    if (app.states().has<AppEnv>())
        run_stop_sequence(app, steps);
}

} // namespace tamsu
