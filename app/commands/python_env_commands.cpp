/*
 * Serves the tool report, the mirror settings and the Jupyter commands. Detection, set-up and
 * start go through run_blocking and wait for its outcome; the other commands call their functions
 * directly.
 */
#include "app/commands/python_env_commands.h"

#include "app/jupyter_server.h"
#include "app/jupyter_setup.h"
#include "core/kernels/tool_detection.h"
#include "core/runtime/mirror_settings.h"

namespace tamsu {

Result<Json> detect_tools(Application& app, CommandArgs const&) {
    EnvState env = env_state(app);
    // The job holds its own copy of the environment handle.
    auto report = app.tasks().run_blocking<Json>([env] { return tamsu::detect_tools(*env); });
    if (!report)
        return report.error().with_prefix("tool detection failed: ");
    return std::move(*report);
}

Result<Json> get_mirror_setting(Application& app, CommandArgs const&) {
    return read_mirror_setting(*env_state(app));
}

Result<Json> set_mirror_setting(Application& app, CommandArgs const& args) {
    TRY(write_mirror_setting(*env_state(app), args.text("pypi"), args.text("python")));
    return nullptr;
}

Result<Json> jupyter_status(Application& app, CommandArgs const& args) {
    return jupyter_status_of(*env_state(app), args.state<JupyterState>("state"));
}

Result<Json> setup_jupyter(Application& app, CommandArgs const&) {
    auto outcome = app.tasks().run_blocking<Result<void>>([&app] { return setup_managed_jupyter(app); });
    // Two results are nested here: the outer one says whether the job itself ran through, and only
    // its failure gets the prefix. The set-up's own error leaves unprefixed through the TRY below.
    if (!outcome)
        return outcome.error().with_prefix("jupyter set-up failed: ");
    TRY(std::move(*outcome));
    return nullptr;
}

Result<Json> start_jupyter(Application& app, CommandArgs const& args) {
    JupyterState& state = args.state<JupyterState>("state");
    // Capturing by reference works because this call waits for the job's result before returning.
    auto outcome =
        app.tasks().run_blocking<Result<Json>>([&app, &state] { return ensure_jupyter_started(app, state); });
    if (!outcome)
        return outcome.error().with_prefix("jupyter start failed: ");
    // Returns the inner result as it is, value or error.
    return std::move(*outcome);
}

} // namespace tamsu
