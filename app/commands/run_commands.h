#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// Recording a finished command run, listing the workspace's runs and reading a stored run log.
Result<Json> record_run(Application& app, CommandArgs const& args);
Result<Json> list_runs(Application& app, CommandArgs const& args);
Result<Json> read_run_log(Application& app, CommandArgs const& args);

} // namespace tamsu
