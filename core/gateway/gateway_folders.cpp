/*
 * Finds the folder that a request to the agent server names, decides whether it may be used, and
 * rebuilds the query around it. The name is read from the query or else a header, then resolved to
 * a canonical path that must lie in a served place and be trusted. Accepted folders are recorded
 * in a locked set shared through the environment. The query is rebuilt with the folder passed in,
 * replacing whatever folder names the request carried.
 */
#include "core/gateway/gateway_folders.h"

#include "core/gateway/gateway_files.h"
#include "core/gateway/gateway_upstream.h"
#include "core/support/path_text.h"
#include "core/support/percent_encoding.h"
#include "core/support/utf8.h"
#include "core/workspace/folder_trust.h"
#include "core/workspace/locations.h"
#include "core/workspace/root_scope.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace tamsu {

namespace {

// The order is the precedence, and names are compared after decoding, so location%5Bdirectory%5D
// matches the second.
constexpr std::array folder_names = {"directory", "location[directory]"};
constexpr std::array workspace_names = {"workspace", "location[workspace]"};

// Each "&" piece of a query: its name and value decoded as a URL's search parameters are.
struct QueryPiece {
    // A view into the request's query, valid only while that string lives; name and value are
    // copies.
    std::string_view raw;
    std::string name;
    std::string value;
};

// Empty pieces are skipped and a piece without "=" has an empty value: "a=1&&b" gives a with "1"
// and b with "".
std::vector<QueryPiece> query_pieces(std::optional<std::string> const& query) {
    std::vector<QueryPiece> pieces;
    if (!query)
        return pieces;
    std::string_view rest = *query;
    while (true) {
        std::size_t const end = rest.find('&');
        std::string_view const piece = rest.substr(0, end);
        if (!piece.empty()) {
            std::size_t const equals = piece.find('=');
            pieces.push_back({piece, decode_utf8_lossy(decode_form_escapes(piece.substr(0, equals))),
                              equals == std::string_view::npos
                                  ? std::string()
                                  : decode_utf8_lossy(decode_form_escapes(piece.substr(equals + 1)))});
        }
        if (end == std::string_view::npos)
            return pieces;
        rest.remove_prefix(end + 1);
    }
}

bool is_one_of(std::string_view name, auto const& names) {
    return std::ranges::find(names, name) != names.end();
}

// As the agent server reads its folder header: escapes decoded, unless the text holds a "%" that
// starts none or decodes to what is not UTF-8, which is then taken as it is.
std::string decode_folder_header(std::string_view text) {
    // "a%20b" becomes "a b", while "100%" and "%FF" stay as written.
    if (!has_only_whole_escapes(text))
        return std::string(text);
    std::string const decoded = percent_decode(text);
    return is_valid_utf8(decoded) ? decoded : std::string(text);
}

// Expects a canonical folder. A place that cannot be resolved is passed over, so the next one
// still gets its turn.
bool is_served_folder(AppEnv const& env, std::filesystem::path const& folder) {
    std::error_code error;
    if (auto const base = base_workspace_dir(env)) {
        auto const canonical_base = std::filesystem::canonical(*base, error);
        if (!error && path_contains(canonical_base, folder))
            return true;
    }
    if (is_project_folder(env, folder) || is_inside_project_folder(env, folder))
        return true;
    auto const workspace = active_workspace_dir(env);
    if (!workspace)
        return false;
    // A successful call clears error, so an earlier failure to resolve the base does not count
    // against the workspace.
    auto const canonical_workspace = std::filesystem::canonical(*workspace, error);
    return !error && path_contains(canonical_workspace, folder);
}

} // namespace

std::optional<std::string> named_agent_folder(GatewayRequest const& request) {
    auto const pieces = query_pieces(request.query);
    // Names form the outer loop, so "directory" wins wherever it stands in the query. Empty values
    // are skipped: "directory=&location[directory]=/p" gives /p.
    for (char const* wanted : folder_names) {
        for (QueryPiece const& piece : pieces) {
            if (piece.name == wanted && !piece.value.empty())
                return piece.value;
        }
    }
    if (auto const header = request.header("x-opencode-directory"); header && !header->empty())
        return decode_folder_header(*header);
    return std::nullopt;
}

// Presence alone counts, even with an empty value, unlike the folder names above.
bool names_agent_workspace(GatewayRequest const& request) {
    if (request.header("x-opencode-workspace"))
        return true;
    return std::ranges::any_of(query_pieces(request.query), [](QueryPiece const& piece) {
        return is_one_of(piece.name, workspace_names);
    });
}

CheckedFolder check_agent_folder(AppEnv const& env, std::string_view text) {
    std::string const given(text);
    std::error_code error;
    // A relative path would resolve against this process's working directory, so it yields an
    // empty path, as a NUL does, and is refused below.
    auto const folder = given.find('\0') == std::string::npos && std::filesystem::path(given).is_absolute()
                            ? std::filesystem::canonical(std::filesystem::path(given), error)
                            : std::filesystem::path();
    if (error || folder.empty() || !std::filesystem::is_directory(folder, error))
        return std::unexpected(FolderRefusal{400, given + " is no folder"});
    if (!is_served_folder(env, folder))
        return std::unexpected(FolderRefusal{403, "directory is outside the workspace"});
    // From here on the canonical text is used for the trust check, the record and the result, not
    // the text the request gave.
    std::string canonical = platform_string_to_text(folder);
    if (auto refusal = untrusted_folder_refusal(env, canonical))
        return std::unexpected(std::move(*refusal));
    // Reached only after all checks pass, so refused folders are never recorded. The lock is held
    // for this statement alone.
    env.agent_runtime.folders_loaded.lock_or_abort()->insert(canonical);
    return canonical;
}

// Nothing returned means the folder is trusted.
std::optional<FolderRefusal> untrusted_folder_refusal(AppEnv const& env, std::string const& folder) {
    if (folder_agent_trust(env, std::filesystem::path(folder)).trusted)
        return std::nullopt;
    return FolderRefusal{403, folder +
                                  " is not trusted: its agent configuration starts programs; trust it on "
                                  "the desktop first"};
}

// Every folder piece is dropped, duplicates included, so only the given folder remains; the others
// keep their original escapes. "directory=/x&limit=5" becomes "limit=5&directory=" and the encoded
// folder.
std::string query_with_folder(std::optional<std::string> const& query, std::string_view path,
                              std::string const& folder) {
    std::string rebuilt;
    for (QueryPiece const& piece : query_pieces(query)) {
        if (is_one_of(piece.name, folder_names))
            continue;
        rebuilt += std::string(piece.raw) + "&";
    }
    std::string const encoded = percent_encode(folder);
    rebuilt += "directory=" + encoded;
    // Paths under /api/ get the folder under both names, the brackets written as escapes.
    if (path.starts_with("/api/"))
        rebuilt += "&location%5Bdirectory%5D=" + encoded;
    return rebuilt;
}

} // namespace tamsu
