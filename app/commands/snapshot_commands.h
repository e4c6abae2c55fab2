#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// The workspace snapshot command, as the front end calls it.
Result<Json> commit_workspace_snapshot(Application& app, CommandArgs const& args);

} // namespace tamsu
