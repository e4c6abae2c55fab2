#include "app/preview_server.h"

#include "core/support/path_segments.h"
#include "core/support/path_text.h"
#include "core/support/random.h"
#include "core/workspace/listing.h"
#include "core/workspace/preview_token.h"
#include "core/workspace/root_scope.h"
#include "tamsu/platform/net.h"

#include <algorithm>
#include <sys/socket.h>

namespace tamsu {

namespace {

// The target relative to the root with "/" between names; the empty text for the root itself.
Result<std::string> root_relative_text(std::filesystem::path const& root,
                                       std::filesystem::path const& target) {
    if (!path_contains(root, target))
        return Error("path is outside the workspace");
    std::string relative;
    if (target == root)
        return relative;
    for (auto const& part : target.lexically_relative(root)) {
        if (!relative.empty())
            relative += '/';
        relative += platform_string_to_text(part);
    }
    return relative;
}

Result<std::string> preview_relative_path(std::filesystem::path const& root, std::string_view path) {
    std::error_code error;
    auto const canonical_root = std::filesystem::canonical(root, error);
    if (error)
        return Error("root unavailable: " + os_error_text(error.value()));
    // An absolute path that names something is taken as itself. One that names nothing may still
    // be a root-relative path written with a leading "/", as the front end writes them, but it is
    // never searched for by its name: that would answer with another file of the same name.
    bool const absolute = path.starts_with('/');
    if (absolute && path.find('\0') == std::string_view::npos) {
        auto const target = std::filesystem::canonical(std::filesystem::path(path), error);
        if (!error)
            return root_relative_text(canonical_root, target);
    }
    std::string_view rest = path;
    while (rest.starts_with('/'))
        rest.remove_prefix(1);
    if (auto const resolved = resolve_in_root(canonical_root, rest);
        resolved && std::filesystem::is_regular_file(*resolved, error))
        return root_relative_text(canonical_root, *resolved);
    if (!absolute) {
        if (auto found = find_workspace_file(canonical_root, rest))
            return std::move(*found);
    }
    return Error("file not found");
}

// The address carries the root's own token, never the server's secret.
std::string build_preview_url(std::uint16_t port, std::string_view secret, std::string_view code,
                              std::string_view relative) {
    return "http://127.0.0.1:" + std::to_string(port) + "/" + preview_root_token(secret, code) + "/" +
           std::string(code) + "/" + encode_path_segments(relative);
}

} // namespace

Result<PreviewServerSlot> ensure_preview_server(Application const& app, PreviewState& state,
                                                PreviewLimits const& limits) {
    std::lock_guard const guard(state.lock);
    if (state.server_token)
        return PreviewServerSlot{state.server_port, *state.server_token};
    auto context = std::make_shared<PreviewContext>();
    context->env = env_state(app);
    context->detached_roots = state.detached_roots;
    context->token = random_hex(16);
    context->limits = limits;

    auto [listener, port] = TRY(platform::listen_on_loopback(SOMAXCONN));
    context->port = port;
    std::string token = context->token;
    TRY(serve_preview_connections(std::move(listener), std::move(context)));
    state.server_port = port;
    state.server_token = token;
    return PreviewServerSlot{port, std::move(token)};
}

Result<std::string> root_preview_url(Application const& app, PreviewState& state, std::string_view path,
                                     std::optional<std::string> const& root) {
    auto const server = TRY(ensure_preview_server(app, state));
    std::string code;
    if (!root || *root == "workspace")
        code = "w";
    else if (*root == "base")
        code = "b";
    else if (*root == "home")
        code = "h";
    else
        return Error("unknown root scope: " + *root);
    auto const folder = TRY(resolve_root_scope(*env_state(app), root));
    auto const relative = TRY(preview_relative_path(folder, path));
    return build_preview_url(server.port, server.token, code, relative);
}

Result<std::string> detached_preview_url(Application const& app, PreviewState& state,
                                         std::string_view directory, std::string_view path) {
    auto const folder = TRY(check_known_workspace(*env_state(app), directory));
    auto const relative = TRY(preview_relative_path(folder, path));
    auto const server = TRY(ensure_preview_server(app, state));
    std::lock_guard const guard(state.detached_roots->lock);
    auto& folders = state.detached_roots->folders;
    auto const known =
        std::ranges::find_if(folders, [&](auto const& entry) { return entry.second == folder; });
    std::string const id = known != folders.end() ? known->first : "d-" + random_hex(12);
    folders.emplace(id, folder);
    return build_preview_url(server.port, server.token, id, relative);
}

} // namespace tamsu
