#include "app/preview_server.h"

#include "core/support/path_segments.h"
#include "core/support/path_text.h"
#include "core/support/random.h"
#include "core/workspace/listing.h"
#include "core/workspace/locations.h"
#include "core/workspace/preview_root.h"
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

// The canonical file or folder that `path` names inside the canonical root.
Result<std::filesystem::path> preview_target(std::filesystem::path const& root, std::string_view path) {
    // An absolute path that names something is taken as itself. One that names nothing may still
    // be a root-relative path written with a leading "/", as the front end writes them, but it is
    // never searched for by its name: that would answer with another file of the same name.
    std::error_code error;
    bool const absolute = path.starts_with('/');
    if (absolute && path.find('\0') == std::string_view::npos) {
        auto target = std::filesystem::canonical(std::filesystem::path(path), error);
        if (!error) {
            if (!path_contains(root, target))
                return Error("path is outside the workspace");
            return target;
        }
    }
    std::string_view rest = path;
    while (rest.starts_with('/'))
        rest.remove_prefix(1);
    if (auto resolved = resolve_in_root(root, rest);
        resolved && std::filesystem::is_regular_file(*resolved, error))
        return std::move(*resolved);
    if (!absolute) {
        if (auto found = find_workspace_file(root, rest))
            return root / *found;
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

namespace {

// The code of a folder that is not the active workspace; the same folder keeps its code for the
// life of the process, whoever asks.
std::string detached_root_code(PreviewState& state, std::filesystem::path const& folder) {
    std::lock_guard const guard(state.detached_roots->lock);
    auto& folders = state.detached_roots->folders;
    auto const known =
        std::ranges::find_if(folders, [&](auto const& entry) { return entry.second == folder; });
    if (known != folders.end())
        return known->first;
    std::string id = "d-" + random_hex(12);
    folders.emplace(id, folder);
    return id;
}

// The address of a file of `folder` through the narrowest root that holds it: a page previewed
// there reaches nothing of the folders beside its own.
Result<std::string> narrowest_preview_url(AppEnv const& env, PreviewState& state,
                                          PreviewServerSlot const& server,
                                          std::filesystem::path const& folder, std::string_view path) {
    std::error_code error;
    auto const root = std::filesystem::canonical(folder, error);
    if (error)
        return Error("root unavailable: " + os_error_text(error.value()));
    auto const target = TRY(preview_target(root, path));
    auto const narrowest = narrowest_preview_root(env, target);
    auto const active = active_workspace_dir(env);
    std::filesystem::path canonical_active;
    if (active)
        canonical_active = std::filesystem::canonical(*active, error);
    std::string const code =
        active && !error && canonical_active == narrowest ? "w" : detached_root_code(state, narrowest);
    auto const relative = TRY(root_relative_text(narrowest, target));
    return build_preview_url(server.port, server.token, code, relative);
}

} // namespace

Result<std::string> root_preview_url(Application const& app, PreviewState& state, std::string_view path,
                                     std::optional<std::string> const& root) {
    auto const server = TRY(ensure_preview_server(app, state));
    if (root && *root != "workspace" && *root != "base" && *root != "home")
        return Error("unknown root scope: " + *root);
    auto const& env = *env_state(app);
    auto const folder = TRY(resolve_root_scope(env, root));
    return narrowest_preview_url(env, state, server, folder, path);
}

Result<std::string> detached_preview_url(Application const& app, PreviewState& state,
                                         std::string_view directory, std::string_view path) {
    auto const& env = *env_state(app);
    auto const folder = TRY(check_known_workspace(env, directory));
    auto const server = TRY(ensure_preview_server(app, state));
    return narrowest_preview_url(env, state, server, folder, path);
}

} // namespace tamsu
