#pragma once

#include "core/gateway/gateway_state.h"
#include "core/support/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// Which files a browser may reach through the gateway: those of the workspace, the base folder
// and the projects, and nothing else on the computer.

// The folder that the query's dir (inside the base folder or a project's folder) or root names.
Result<std::filesystem::path> resolve_gateway_dir(AppEnv const& env, std::optional<std::string> const& query);

// The canonical path of the existing entry that the query's path names in that folder, and the
// folder it was checked against.
struct GatewayFile {
    std::filesystem::path path;
    std::filesystem::path root;
};
Result<GatewayFile> resolve_gateway_file(AppEnv const& env, std::optional<std::string> const& query);

// Whether the folder is a listed project's folder / lies inside one (links resolved).
bool is_project_folder(AppEnv const& env, std::filesystem::path const& folder);
bool is_inside_project_folder(AppEnv const& env, std::filesystem::path const& path);

void list_gateway_dir(int socket, AppEnv const& env, std::optional<std::string> const& query);
void read_gateway_file(int socket, AppEnv const& env, std::optional<std::string> const& query);
void issue_gateway_ticket(int socket, GatewayContext& context, std::optional<std::string> const& query);
// The redemption of a ticket, which needs no token.
void serve_ticket_read(int socket, GatewayContext& context, std::string_view ticket);

// Writes the file as the reply. It is another origin's content: it runs sandboxed, away from the
// web client's token, and is never taken for another type than the one sent.
void stream_workspace_file(int socket, std::filesystem::path const& path);

} // namespace tamsu
