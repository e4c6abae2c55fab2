#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// Whether a folder's own agent configuration may start its programs, and the user's consent.
Result<Json> folder_agent_trust(Application& app, CommandArgs const& args);
Result<Json> trust_folder(Application& app, CommandArgs const& args);

// The folder the agent server keeps a session in, which it loads for any request naming the
// session; null when it keeps no such session.
Result<Json> stored_session_folder(Application& app, CommandArgs const& args);
// Whether the running agent server withholds every folder's own configuration, so that naming
// any folder to it runs nothing of that folder.
Result<Json> folder_config_withheld(Application& app, CommandArgs const& args);

} // namespace tamsu
