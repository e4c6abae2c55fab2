#include "core/gateway/gateway_loaded_folders.h"

#include "core/gateway/gateway_upstream.h"
#include "core/gateway/upstream_connection.h"
#include "core/runtime/stored_session_folder.h"
#include "core/support/ascii_text.h"
#include "core/support/json.h"

#include <array>
#include <set>

namespace tamsu {

namespace {

// Body members by which the agent server takes a folder, or a session and with it its folder.
constexpr std::array folder_members = {"directory"};
constexpr std::array session_members = {"sessionID", "parentID"};
// A body nested deeper than this names nothing the server reads as a folder; it is refused whole.
constexpr int max_body_depth = 16;

// Routes that make the server drop what it loaded and read the folders anew as they are now.
constexpr std::array reload_paths = {"/global/config", "/global/dispose", "/instance/dispose", "/config"};

struct NamedInBody {
    std::set<std::string> folders;
    std::set<std::string> sessions;
    bool too_deep = false;
};

bool is_member_of(std::string const& name, auto const& names) {
    for (char const* wanted : names) {
        if (name == wanted)
            return true;
    }
    return false;
}

void collect(Json const& value, int depth, NamedInBody& named) {
    if (depth > max_body_depth) {
        named.too_deep = true;
        return;
    }
    if (value.is_array()) {
        for (Json const& item : value)
            collect(item, depth + 1, named);
        return;
    }
    if (!value.is_object())
        return;
    for (auto const& [name, member] : value.items()) {
        if (member.is_string() && is_member_of(name, folder_members))
            named.folders.insert(member.get<std::string>());
        else if (member.is_string() && is_member_of(name, session_members))
            named.sessions.insert(member.get<std::string>());
        else
            collect(member, depth + 1, named);
    }
}

// Each segment that follows a "session" segment names a session by id for the server's routes
// (/session/{id}, /api/session/{id}, /experimental/session/{id}); one that names no stored session
// (a route such as /session/status) loads no session's folder.
std::set<std::string> sessions_in_path(std::string_view path) {
    std::set<std::string> sessions;
    bool after_session = false;
    while (!path.empty()) {
        std::size_t const slash = path.find('/');
        std::string_view const segment = path.substr(0, slash);
        if (after_session && !segment.empty())
            sessions.emplace(segment);
        after_session = equals_ignoring_ascii_case(segment, "session");
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return sessions;
}

bool is_reload(std::string_view method, std::string_view path) {
    if (method == "GET" || method == "HEAD")
        return false;
    for (char const* prefix : reload_paths) {
        if (starts_with_ascii_case(path, prefix) &&
            (path.size() == std::string_view(prefix).size() || path[std::string_view(prefix).size()] == '/'))
            return true;
    }
    return false;
}

} // namespace

std::expected<std::optional<std::string>, FolderRefusal> checked_session_folder(AppEnv const& env,
                                                                                std::string_view session_id) {
    auto const stored = stored_session_folder(env, session_id);
    if (!stored)
        return std::unexpected(
            FolderRefusal{503, "the session's folder could not be read: " + stored.error().text()});
    if (!*stored)
        return std::optional<std::string>();
    if ((*stored)->in_workspace)
        return std::unexpected(FolderRefusal{403, "workspaces are not served through the gateway"});
    auto folder = check_agent_folder(env, (*stored)->directory);
    if (!folder)
        return std::unexpected(
            FolderRefusal{folder.error().status == 400 ? std::uint16_t{403} : folder.error().status,
                          "the session's folder " + (*stored)->directory + ": " + folder.error().message});
    return std::optional<std::string>(std::move(*folder));
}

std::optional<FolderRefusal> session_folder_refusal(AppEnv const& env, std::string_view session_id) {
    auto const folder = checked_session_folder(env, session_id);
    if (!folder)
        return folder.error();
    return std::nullopt;
}

std::optional<FolderRefusal> loaded_folder_refusal(AppEnv const& env, std::string_view method,
                                                   std::string_view path, std::string_view body) {
    // Replayed events carry whole sessions with folders of their own; nothing the gateway serves
    // needs them.
    if (starts_with_ascii_case(path, "/sync") && (path.size() == 5 || path[5] == '/'))
        return FolderRefusal{403, "session sync is managed on the desktop"};
    NamedInBody named;
    named.sessions = sessions_in_path(path);
    if (!body.empty()) {
        if (auto const value = parse_json(body, DuplicateKeys::KeepLast))
            collect(*value, 0, named);
    }
    if (named.too_deep)
        return FolderRefusal{400, "the request's body is nested too deeply"};
    for (std::string const& folder : named.folders) {
        if (auto checked = check_agent_folder(env, folder); !checked)
            return checked.error();
    }
    for (std::string const& session : named.sessions) {
        if (auto refusal = session_folder_refusal(env, session))
            return refusal;
    }
    // The server reads anew every folder it loaded: the active workspace, which the desktop's own
    // client names without asking the gateway, and those the gateway let through since its start.
    if (is_reload(method, path)) {
        std::set<std::string> loaded = *env.agent_runtime.folders_loaded.lock_or_abort();
        if (std::string workspace = active_workspace_text(env); !workspace.empty())
            loaded.insert(std::move(workspace));
        for (std::string const& folder : loaded) {
            if (auto refusal = untrusted_folder_refusal(env, folder))
                return refusal;
        }
    }
    return std::nullopt;
}

} // namespace tamsu
