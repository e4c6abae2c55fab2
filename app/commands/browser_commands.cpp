/*
 * Answers the front end's calls about the agent browser, computer use and the science MCP
 * environment by turning other subsystems' results into JSON or error texts. Finding the sidecar
 * or checking a package name comes before the blocking task, so those failures start no work. A
 * task's result has two layers, the outer for the task and the inner for the work, unwrapped in
 * that order.
 */
#include "app/commands/browser_commands.h"

#include "app/browser_setup.h"
#include "app/computer_use.h"
#include "app/jupyter_setup.h"
#include "app/science_mcp.h"
#include "app/user_browser.h"
#include "core/runtime/proxy_settings.h"
#include "core/support/path_text.h"
#include "tamsu/platform/known_folders.h"
#include "tamsu/platform/program_lookup.h"

#include <cstdlib>

namespace tamsu {

Result<Json> agent_browser_bin(Application&, CommandArgs const&) {
    auto const program = platform::find_sibling_exe("agent-browser");
    if (!program)
        return Error(
            "agent-browser sidecar not found next to the app. Run scripts/dev/fetch-agent-browser.sh and "
            "rebuild.");
    return platform_string_to_text(*program);
}

Result<Json> agent_browser_profiles(Application& app, CommandArgs const&) {
    auto const program = TRY(agent_browser_sidecar());
    // The lambda copies the program path. An error of the task itself gets the prefix below, while
    // an error from the listing passes through the final move with its own text.
    auto profiles =
        app.tasks().run_blocking<Result<Json>>([program] { return list_agent_browser_profiles(program); });
    if (!profiles)
        return profiles.error().with_prefix("agent-browser profiles failed: ");
    return std::move(*profiles);
}

Result<Json> browser_mcp_bin(Application&, CommandArgs const&) {
    // The proxy path is that of the running executable itself, not of a sibling program.
    auto const executable = platform::executable_path();
    if (!executable)
        return executable.error().with_prefix("could not resolve browser MCP proxy: ");
    return platform_string_to_text(*executable);
}

Result<Json> close_agent_browser(Application& app, CommandArgs const&) {
    auto const program = TRY(agent_browser_sidecar());
    auto closed =
        app.tasks().run_blocking<Result<void>>([program] { return close_agent_browser_sessions(program); });
    if (!closed)
        return closed.error().with_prefix("could not close browser sessions: ");
    TRY(std::move(*closed));
    return nullptr;
}

Result<Json> computer_use_status(Application& app, CommandArgs const&) {
    return computer_use_status_of(*env_state(app));
}

Result<Json> detect_chrome(Application&, CommandArgs const&) {
    char const* const path = std::getenv("PATH");
    // getenv gives null when PATH is unset; an empty string then takes its place, so no null
    // pointer is passed on.
    return detected_browser_json(tamsu::detect_chrome("/", path ? path : ""));
}

Result<Json> detect_user_browser(Application&, CommandArgs const&) {
    return user_browser_json(tamsu::detect_user_browser());
}

// Opens nothing: the answer is a fixed text, delivered as an error.
Result<Json> open_computer_use_permissions(Application&, CommandArgs const&) {
    return Error(computer_use_permissions_text);
}

Result<Json> science_mcp_python(Application& app, CommandArgs const&) {
    auto const python = find_science_mcp_python(*env_state(app));
    // A missing interpreter is an answer and not a failure, so the caller has to test for null
    // before using the path.
    if (!python)
        return nullptr;
    return platform_string_to_text(*python);
}

Result<Json> setup_browser_chrome(Application& app, CommandArgs const&) {
    BrowserInstall install;
    install.program = TRY(agent_browser_sidecar());
    install.environment = child_proxy_env(*env_state(app));
    auto const progress = setup_progress_events(app);
    auto installed = app.tasks().run_blocking<Result<void>>(
        [install, progress] { return install_agent_browser_browser(install, progress); });
    if (!installed)
        return installed.error().with_prefix("browser install failed to start: ");
    // An install that ran and failed gives its own error here, without the prefix, which is kept
    // for a failed task.
    TRY(std::move(*installed));
    return nullptr;
}

Result<Json> setup_science_mcp(Application& app, CommandArgs const& args) {
    std::string const package = args.text("package");
    if (!is_valid_package_spec(package))
        return Error("invalid package name");
    UvRun const uv = TRY(uv_run_for(app, "science"));
    EnvState env = env_state(app);
    auto const progress = setup_progress_events(app);
    auto python = app.tasks().run_blocking<Result<std::filesystem::path>>(
        [env, package, uv, progress] { return setup_science_mcp_env(*env, package, uv, progress); });
    if (!python)
        return python.error().with_prefix("science MCP set-up failed: ");
    return platform_string_to_text(TRY(std::move(*python)));
}

} // namespace tamsu
