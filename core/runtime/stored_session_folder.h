#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// Where the agent server keeps a session. The server serves a session in the folder it stored for
// it, whatever folder a request about the session names, so that folder is the one to judge.
struct StoredSessionFolder {
    std::string directory;
    // The session belongs to one of the server's workspaces, which may serve it elsewhere.
    bool in_workspace = false;
};

// None when the server keeps no such session; an error when its store cannot be read.
Result<std::optional<StoredSessionFolder>> stored_session_folder(AppEnv const& env, std::string_view id);

} // namespace tamsu
