/*
 * Records the executable and arguments at start, and uses them after the application has ended to
 * run the program anew in the same process. A request only raises a flag in the shared
 * RestartState and asks the shell to exit.
 */
#include "app/restart.h"

#include "app/application.h"
#include "tamsu/platform/process.h"

namespace tamsu {

Result<StartDecision> start_process_plugin(Application& app) {
    auto state = std::make_shared<RestartState>();
    state->executable = platform::current_executable();
    state->arguments = platform::current_process_arguments();
    app.states().manage(std::move(state));
    return StartDecision::Continue;
}

Result<void> request_restart(Application& app) {
    if (!app.states().has<RestartState>() || !app.states().get<RestartState>()->executable)
        return Error("the application cannot tell which program to restart");
    platform::WebviewShell* shell = app.shell();
    if (shell == nullptr)
        return Error("a restart needs the application's window");
    // Raised before the exit is requested, so the exit sequence already finds it set.
    app.states().get<RestartState>()->requested = true;
    shell->request_exit(0);
    return {};
}

std::optional<std::string> restart_if_requested(RestartState const& state) {
    if (!state.requested || !state.executable)
        return std::nullopt;
    std::vector<std::string> arguments = state.arguments;
    // Only the program name is replaced: {"app", "-v"} becomes {"/opt/app", "-v"}, while an empty
    // list gets just the path.
    if (arguments.empty())
        arguments.push_back(state.executable->string());
    else
        arguments.front() = state.executable->string();
    return platform::replace_process(*state.executable, arguments).text();
}

} // namespace tamsu
