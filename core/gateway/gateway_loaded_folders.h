#pragma once

#include "core/environment/app_env.h"
#include "core/gateway/gateway_folders.h"

#include <optional>
#include <string_view>

namespace tamsu {

// The folders a request makes the agent server load besides the one it names: the folder stored
// for a session the request names by id (the server serves a session there, whatever folder the
// request names), a folder its body names, and, for a reload, every folder the server reads anew
// without the gateway in between. Each is judged as the folder the request names is.

// A refusal when the session's stored folder is not one the gateway serves or is not trusted, or
// the session belongs to one of the server's workspaces.
std::optional<FolderRefusal> session_folder_refusal(AppEnv const& env, std::string_view session_id);

// The session's stored folder when the gateway may have the server load it; none when the server
// keeps no such session.
std::expected<std::optional<std::string>, FolderRefusal> checked_session_folder(AppEnv const& env,
                                                                                std::string_view session_id);

// A refusal for a pass-through request whose path or body makes the server load a folder that is
// refused, or that reloads the server's configuration while a folder it reads anew is untrusted.
std::optional<FolderRefusal> loaded_folder_refusal(AppEnv const& env, std::string_view method,
                                                   std::string_view path, std::string_view body);

} // namespace tamsu
