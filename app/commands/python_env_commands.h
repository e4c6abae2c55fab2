#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// The managed JupyterLab environment and server, the mirrors of the Python set-ups, and the
// developer tools report.
Result<Json> detect_tools(Application& app, CommandArgs const& args);
Result<Json> get_mirror_setting(Application& app, CommandArgs const& args);
Result<Json> jupyter_status(Application& app, CommandArgs const& args);
Result<Json> set_mirror_setting(Application& app, CommandArgs const& args);
Result<Json> setup_jupyter(Application& app, CommandArgs const& args);
Result<Json> start_jupyter(Application& app, CommandArgs const& args);

} // namespace tamsu
