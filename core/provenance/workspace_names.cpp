/*
 * Turns a caller's path, relative or absolute, into one "/"-joined name below the workspace, or an
 * error. An absolute path is first cut down to the part below the workspace. That remainder and a
 * relative path then go through the same splitting and the same checks on names. Relative input is
 * judged by its text alone and never looked up on disk.
 */
#include "core/provenance/workspace_names.h"

#include "core/support/path_text.h"
#include "core/workspace/root_scope.h"

#include <vector>

namespace tamsu {

namespace {

Error outside_the_workspace() {
    return Error("path is outside the workspace");
}

Error must_stay_inside() {
    return Error("path must stay inside the workspace");
}

// The part of `path` below `folder`, compared name by name; none when it is not below.
std::optional<std::filesystem::path> relative_below(std::filesystem::path const& folder,
                                                    std::filesystem::path const& path) {
    auto folder_part = folder.begin();
    auto path_part = path.begin();
    for (; folder_part != folder.end(); ++folder_part, ++path_part) {
        if (folder_part->empty())
            continue; // the empty name after a trailing separator
        // Whole names are compared, so "/ws2/a" is not taken to be below "/ws", as a plain text
        // prefix would have it.
        if (path_part == path.end() || *folder_part != *path_part)
            return std::nullopt;
    }
    std::filesystem::path rest;
    for (; path_part != path.end(); ++path_part)
        rest /= *path_part;
    return rest;
}

// Empty names are dropped: "data//a.csv" and "data/a.csv/" both give "data" and "a.csv". The views
// point into `path`, which must outlive them.
std::vector<std::string_view> split_names(std::string_view path) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t const end = path.find_first_of("/\\", start);
        std::string_view const name = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (!name.empty())
            names.push_back(name);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return names;
}

} // namespace

Result<std::string> resolve_in_workspace(std::filesystem::path const& workspace, std::string_view path) {
    std::string relative(path);
    std::filesystem::path const given = path_of_text(relative);
    if (given.is_absolute()) {
        std::error_code path_error;
        std::error_code workspace_error;
        auto const canonical_path = std::filesystem::canonical(given, path_error);
        auto const canonical_workspace = std::filesystem::canonical(workspace, workspace_error);
        // Canonical forms let a path that goes through a link match the real workspace folder.
        // They need both paths to exist, so otherwise the names are compared as given, and any
        // ".." left over is refused below.
        auto const below = !path_error && !workspace_error
                               ? relative_below(canonical_workspace, canonical_path)
                               : relative_below(workspace, given);
        if (!below)
            return outside_the_workspace();
        relative = escaped_name_text(below->native());
    }
    // Checked before splitting, which would drop the leading separator and turn "\data" into
    // "data".
    if (relative.starts_with('/') || relative.starts_with('\\'))
        return must_stay_inside();
    auto const names = split_names(relative);
    if (names.empty())
        return must_stay_inside();
    std::string joined;
    for (std::size_t index = 0; index < names.size(); ++index) {
        std::string_view const name = names[index];
        // A "." further in is dropped, so "data/./a.csv" becomes "data/a.csv", while a leading one
        // is refused.
        if (name == ".") {
            if (index == 0)
                return must_stay_inside();
            continue;
        }
        // Refused wherever it stands, even in "a/../b", which would not leave the workspace.
        if (name == "..")
            return must_stay_inside();
        if (!joined.empty())
            joined += '/';
        joined += name;
    }
    if (joined.empty())
        return must_stay_inside();
    return joined;
}

} // namespace tamsu
