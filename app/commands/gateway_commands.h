#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// The gateway's status, its settings and its token, from the desktop.
Result<Json> gateway_status(Application& app, CommandArgs const& args);
Result<Json> set_gateway_config(Application& app, CommandArgs const& args);
Result<Json> regenerate_gateway_token(Application& app, CommandArgs const& args);

} // namespace tamsu
