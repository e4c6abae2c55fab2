#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// Notebook cells in persistent kernels, and the Python interpreter that the application starts.
Result<Json> kernel_execute(Application& app, CommandArgs const& args);
Result<Json> kernel_reset(Application& app, CommandArgs const& args);
Result<Json> python_interpreter(Application& app, CommandArgs const& args);
Result<Json> set_python_path(Application& app, CommandArgs const& args);

} // namespace tamsu
