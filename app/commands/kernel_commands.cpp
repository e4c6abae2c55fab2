#include "app/commands/kernel_commands.h"

#include "core/kernels/interpreter_setting.h"
#include "core/kernels/kernel_sessions.h"
#include "core/kernels/python_resolution.h"

namespace tamsu {

Result<Json> kernel_execute(Application& app, CommandArgs const& args) {
    // The cell runs on the task's own worker: a blocking thread would leave the worker waiting
    // for it all the same, for one more hand-off per cell.
    return kernel_reply_json(TRY(run_notebook_cell(
        *env_state(app), *app.states().get<KernelState>(), args.text("code"), args.optional_text("language"),
        args.optional_text("notebook"), args.optional_text("root"))));
}

Result<Json> kernel_reset(Application& app, CommandArgs const& args) {
    TRY(reset_kernels(*env_state(app), args.state<KernelState>("state"), args.optional_text("language"),
                      args.optional_text("notebook"), args.optional_text("root")));
    return nullptr;
}

Result<Json> python_interpreter(Application& app, CommandArgs const&) {
    return python_interpreter_status(*env_state(app));
}

Result<Json> set_python_path(Application& app, CommandArgs const& args) {
    TRY(store_python_path(*env_state(app), args.state<KernelState>("state"), args.optional_text("path")));
    return nullptr;
}

} // namespace tamsu
