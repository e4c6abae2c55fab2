/*
 * Turns a request's query into a folder and a file on disk, then lists the folder, streams the
 * file or issues a ticket for it. The dir or root parameter picks the folder first, and path is
 * then resolved inside it. A ticket keeps the resolved path with its root, and redeeming it
 * repeats the containment and preview checks against the disk as it is by then. Refusals go to the
 * socket as JSON errors, and file bytes leave only through stream_workspace_file.
 */
#include "core/gateway/gateway_files.h"

#include "core/support/error.h"
#include "core/support/json.h"
#include "core/support/path_text.h"
#include "core/workspace/listing.h"
#include "core/workspace/locations.h"
#include "core/workspace/mime_table.h"
#include "core/workspace/preview_policy.h"
#include "core/workspace/preview_root.h"
#include "core/workspace/projects.h"
#include "core/workspace/root_scope.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace tamsu {

namespace {

// The most that one sendfile call is asked for: 2,500,000 bytes go as 1,048,576, 1,048,576 and
// 402,848 when each call sends its full piece.
constexpr std::size_t stream_piece = 1'048'576;

// The path must exist to resolve, so a missing entry or a dangling link gives nothing instead of
// an exception.
std::optional<std::filesystem::path> canonical_or_none(std::filesystem::path const& path) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    if (error)
        return std::nullopt;
    return canonical;
}

// A project whose folder no longer resolves is left out, and a failed project listing gives an
// empty list, so callers find no match and refuse.
std::vector<std::filesystem::path> canonical_project_folders(AppEnv const& env) {
    std::vector<std::filesystem::path> folders;
    auto const projects = list_projects_core(env);
    if (!projects)
        return folders;
    for (ProjectEntry const& project : *projects) {
        if (auto folder = canonical_or_none(project.path))
            folders.push_back(std::move(*folder));
    }
    return folders;
}

Result<std::filesystem::path> canonical_base(AppEnv const& env) {
    auto const base = TRY(base_workspace_dir(env));
    std::error_code error;
    auto canonical = std::filesystem::canonical(base, error);
    if (error)
        return Error(os_error_text(error.value()));
    return canonical;
}

} // namespace

// Matches the project's own folder exactly, not what lies below it. Both sides are canonical, so a
// link to the folder counts as the folder.
bool is_project_folder(AppEnv const& env, std::filesystem::path const& folder) {
    auto const canonical = canonical_or_none(folder);
    if (!canonical)
        return false;
    auto const folders = canonical_project_folders(env);
    return std::ranges::find(folders, *canonical) != folders.end();
}

// The path is judged by where its links lead, so a link inside a project that points out of it
// does not count as inside.
bool is_inside_project_folder(AppEnv const& env, std::filesystem::path const& path) {
    auto const canonical = canonical_or_none(path);
    if (!canonical)
        return false;
    return std::ranges::any_of(canonical_project_folders(env),
                               [&](auto const& folder) { return path_contains(folder, *canonical); });
}

Result<std::filesystem::path> resolve_gateway_dir(AppEnv const& env,
                                                  std::optional<std::string> const& query) {
    // A dir that is not empty wins over root; an empty one is treated as absent.
    if (auto const dir = query_param(query, "dir"); dir && !dir->empty()) {
        // The base must resolve even when dir names a project elsewhere; otherwise the request
        // fails here.
        auto const base = TRY(canonical_base(env));
        // This comes before the path reaches the system, which would stop reading at the NUL and
        // check a shorter path than the one given.
        if (dir->find('\0') != std::string::npos)
            return Error("dir not found");
        auto const folder = canonical_or_none(std::filesystem::path(*dir));
        if (!folder)
            return Error("dir not found");
        // Outside the base only a project's top folder is accepted: with a project at /p, dir=/p
        // passes and dir=/p/src is refused.
        if (path_contains(base, *folder) || is_project_folder(env, *folder))
            return *folder;
        return Error("dir is outside the workspace");
    }
    auto const root = query_param(query, "root");
    // Refused before the general scope lookup. An absent root does not equal "home" and is passed
    // on as absent.
    if (root == "home")
        return Error("unknown root scope: home");
    return resolve_root_scope(env, root);
}

Result<GatewayFile> resolve_gateway_file(AppEnv const& env, std::optional<std::string> const& query) {
    std::string const path = query_param(query, "path").value_or("");
    auto const folder = TRY(resolve_gateway_dir(env, query));
    // When the search finds nothing the path is used as given, so resolve_in_root has the last
    // word in both cases.
    std::string const found = find_workspace_file(folder, path).value_or(path);
    auto file = TRY(resolve_in_root(folder, found));
    // Redemption compares canonical paths, so the root is stored in that form where it resolves.
    auto root = canonical_or_none(folder).value_or(folder);
    return GatewayFile{std::move(file), std::move(root)};
}

void list_gateway_dir(int socket, AppEnv const& env, std::optional<std::string> const& query) {
    std::string const path = query_param(query, "path").value_or("");
    auto const folder = resolve_gateway_dir(env, query);
    if (!folder)
        return write_json_error(socket, 400, folder.error().text());
    auto const entries = list_workspace_dir(*folder, path);
    if (!entries)
        return write_json_error(socket, 400, entries.error().text());
    Json list = Json::array();
    for (auto const& entry : *entries)
        list.push_back(to_json(entry));
    write_http_response(socket, 200, json_content_type, to_compact_json(list));
}

void read_gateway_file(int socket, AppEnv const& env, std::optional<std::string> const& query) {
    auto const file = resolve_gateway_file(env, query);
    if (!file)
        return write_json_error(socket, 404, file.error().text());
    // Same status and text as for an entry that is not a regular file, so the reply does not tell
    // the two apart.
    if (!preview_may_serve(env, file->path))
        return write_json_error(socket, 404, "not a file");
    stream_workspace_file(socket, file->path);
}

// The preview policy is not consulted here but when the ticket is redeemed, so holding a ticket
// does not guarantee the file.
void issue_gateway_ticket(int socket, GatewayContext& context, std::optional<std::string> const& query) {
    auto file = resolve_gateway_file(*context.env, query);
    if (!file)
        return write_json_error(socket, 404, file.error().text());
    Json reply = Json::object();
    reply["ticket"] = context.auth->issue_file_ticket(std::move(file->path), std::move(file->root));
    write_http_response(socket, 200, json_content_type, to_compact_json(reply));
}

// An unknown ticket and an expired one get the same answer. Redeeming does not use a ticket up, so
// it works repeatedly within its life.
void serve_ticket_read(int socket, GatewayContext& context, std::string_view ticket) {
    auto const found = context.auth->redeem_file_ticket(ticket);
    if (!found)
        return write_json_error(socket, 403, "ticket expired");
    // The file is checked again: it may have been replaced, moved or linked elsewhere since.
    std::error_code error;
    // The status of the last name is read without following it, so a link now standing in the
    // file's place is not a regular file.
    auto const facts = std::filesystem::symlink_status(found->path, error);
    auto const canonical = canonical_or_none(found->path);
    bool allowed = !error && std::filesystem::is_regular_file(facts) && canonical.has_value();
    if (allowed) {
        auto const root = canonical_or_none(found->root);
        auto const base = canonical_base(*context.env);
        // One of the three places is enough. A root or base that no longer resolves only drops its
        // own alternative.
        allowed = (root && path_contains(*root, *canonical)) || (base && path_contains(*base, *canonical)) ||
                  is_inside_project_folder(*context.env, *canonical);
        allowed = allowed && preview_may_serve(*context.env, *canonical);
    }
    if (!allowed)
        return write_json_error(socket, 403, "file changed");
    // The canonical path is the one that was checked, and O_NOFOLLOW in the open guards only its
    // last name.
    stream_workspace_file(socket, *canonical);
}

void stream_workspace_file(int socket, std::filesystem::path const& path) {
    // The checks run on the opened descriptor, so what is sent is what was checked: no link put in
    // its place, no fifo that would block the open.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        // ELOOP is what O_NOFOLLOW gives when the last name is a link.
        if (errno == ENOENT || errno == ELOOP)
            return write_json_error(socket, 404, "not a file");
        return write_json_error(socket, 404, last_os_error().text());
    }
    struct stat facts {};
    if (::fstat(file.get(), &facts) != 0)
        return write_json_error(socket, 404, last_os_error().text());
    // A folder or a fifo can be opened with these flags, so the type is tested on the descriptor.
    if (!S_ISREG(facts.st_mode))
        return write_json_error(socket, 404, "not a file");
    // The type comes from the extension, not the content, and nosniff below holds the browser to
    // it.
    std::string const type(mime_for_extension(file_extension(path)).type);
    // Scripts of a workspace page may run, but never in the web client's origin, where its token is,
    // and the page sends nothing to any address.
    std::string const policy =
        "Content-Security-Policy: " +
        previewed_file_policy(type == "text/html" ? PreviewScripts::Run : PreviewScripts::Blocked) + "\r\n";
    // The size is read once: a file that grows while being sent is cut at this length, which keeps
    // the body equal to Content-Length.
    auto const size = static_cast<std::uint64_t>(facts.st_size);
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + type +
                       "\r\nContent-Length: " + std::to_string(size) +
                       "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\n";
    head += policy;
    head += "Connection: close\r\n\r\n";
    // Once the head is out the status cannot change, so every check that answers with an error
    // stands before this.
    send_all(socket, head);
    off_t offset = 0;
    std::uint64_t remaining = size;
    while (remaining > 0) {
        std::size_t const piece = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, stream_piece));
        // sendfile advances offset by what it sent, so a partial send resumes at the right byte.
        ssize_t const sent = ::sendfile(socket, file.get(), &offset, piece);
        if (sent < 0 && errno == EINTR)
            continue;
        // A file that shrank ends the body short; the client sees the gap.
        if (sent <= 0)
            return;
        remaining -= static_cast<std::uint64_t>(sent);
    }
}

} // namespace tamsu
