#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// Sign-in to the maker's service by device code, and what the coding agents here spent.
Result<Json> tamsu_device_start(Application& app, CommandArgs const& args);
Result<Json> tamsu_device_poll(Application& app, CommandArgs const& args);
Result<Json> tamsu_status(Application& app, CommandArgs const& args);
Result<Json> tamsu_sign_out(Application& app, CommandArgs const& args);
Result<Json> agent_usage(Application& app, CommandArgs const& args);
Result<Json> plan_usage(Application& app, CommandArgs const& args);

} // namespace tamsu
