#include "app/commands/kernel_commands.h"

#include "core/kernels/interpreter_setting.h"
#include "core/kernels/kernel_sessions.h"
#include "core/kernels/python_resolution.h"

namespace tamsu {

Result<Json> kernel_execute(Application& app, CommandArgs const& args) {
    EnvState env = env_state(app);
    std::shared_ptr<KernelState> kernels = app.states().get<KernelState>();
    // A cell may run for as long as it likes, so it waits on a blocking thread.
    auto outcome = app.tasks().run_blocking<Result<KernelReply>>(
        [env, kernels, code = args.text("code"), language = args.optional_text("language"),
         notebook = args.optional_text("notebook"), root = args.optional_text("root")] {
            return run_notebook_cell(*env, *kernels, code, language, notebook, root);
        });
    if (!outcome)
        return outcome.error().with_prefix("kernel task failed: ");
    return kernel_reply_json(TRY(std::move(*outcome)));
}

Result<Json> kernel_reset(Application& app, CommandArgs const& args) {
    TRY(reset_kernels(*env_state(app), *app.states().get<KernelState>(), args.optional_text("language"),
                      args.optional_text("notebook"), args.optional_text("root")));
    return nullptr;
}

Result<Json> python_interpreter(Application& app, CommandArgs const&) {
    return python_interpreter_status(*env_state(app));
}

Result<Json> set_python_path(Application& app, CommandArgs const& args) {
    TRY(store_python_path(*env_state(app), *app.states().get<KernelState>(), args.optional_text("path")));
    return nullptr;
}

} // namespace tamsu
