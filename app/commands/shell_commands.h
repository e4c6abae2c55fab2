#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// Commands whose whole work is one call into a subsystem.
Result<Json> log_debug(Application& app, CommandArgs const& args);
Result<Json> runtime_started_at(Application& app, CommandArgs const& args);

} // namespace tamsu
