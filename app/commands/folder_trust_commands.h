#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// Whether a folder's own agent configuration may start its programs, and the user's consent.
Result<Json> folder_agent_trust(Application& app, CommandArgs const& args);
Result<Json> trust_folder(Application& app, CommandArgs const& args);

} // namespace tamsu
