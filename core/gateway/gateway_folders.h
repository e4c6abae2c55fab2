#pragma once

#include "core/environment/app_env.h"
#include "core/gateway/gateway_http.h"
#include "core/support/result.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// Which folder a request to the agent server works in. The agent server takes it from the
// "directory" query parameter ("location[directory]" on its /api routes), else from the
// "x-opencode-directory" header, else its own start folder; a workspace it was told of may send
// the request elsewhere still. The gateway reads the folder in the same order, checks it, and
// names that one folder to the agent server itself, so that nothing it did not check is used.

// A folder refused, with the status to answer.
struct FolderRefusal {
    std::uint16_t status;
    std::string message;
};
using CheckedFolder = std::expected<std::string, FolderRefusal>;

// The folder as the request names it, decoded as the agent server decodes it; none when it
// names none.
std::optional<std::string> named_agent_folder(GatewayRequest const& request);

// The canonical folder when the gateway serves it (the base folder and what lies inside it, a
// project's folder or the active workspace) and its agent configuration is trusted.
CheckedFolder check_agent_folder(AppEnv const& env, std::string_view folder);

// A refusal when the folder's own agent configuration would start programs and is not trusted.
std::optional<FolderRefusal> untrusted_folder_refusal(AppEnv const& env, std::string const& folder);

// The request's query with its own folder parameters replaced by the checked folder.
std::string query_with_folder(std::optional<std::string> const& query, std::string_view path,
                              std::string const& folder);

// Whether the query or the head names one of the agent server's workspaces, which may send the
// request to another folder or machine: such a request is refused.
bool names_agent_workspace(GatewayRequest const& request);

} // namespace tamsu
