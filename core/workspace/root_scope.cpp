/*
 * Decides which folder a scope name stands for, and whether a path lies where the app may work.
 * Paths are first made canonical, with links resolved, and then compared component by component,
 * so the order of those two steps carries the checks. resolve_in_root goes from path text to an
 * existing file, workspace_relative_path goes back from a file to text, and check_known_workspace
 * tests a whole folder against the base folder, the home folder and the listed projects.
 */
#include "core/workspace/root_scope.h"

#include "core/support/path_text.h"
#include "core/workspace/locations.h"
#include "core/workspace/projects.h"

#include <algorithm>
#include <vector>

namespace tamsu {

namespace {

bool is_separator(char character) {
    return character == '/' || character == '\\';
}

// Joins a path text to a canonical root and resolves "." and ".." by text. A path that starts with
// a separator starts again at the file system's root; ".." never climbs above it.
std::filesystem::path join_lexically(std::filesystem::path const& root, std::string_view text) {
    // With root "/a/b", the text "../c\d" gives a, b, then a, then a, c, d: "/a/c/d". Empty text
    // gives the root itself.
    std::vector<std::string> names;
    if (text.empty() || !is_separator(text.front())) {
        for (auto const& part : root.relative_path())
            names.push_back(part.native());
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = start;
        while (end < text.size() && !is_separator(text[end]))
            ++end;
        std::string_view const name = text.substr(start, end - start);
        // Taken by text, before links are resolved: "link/.." is the folder that holds the link,
        // not the parent of its target.
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name_bytes_of_text(name));
        }
        start = end + 1;
    }
    std::filesystem::path joined = root.root_path();
    for (auto const& name : names)
        joined /= name;
    return joined;
}

} // namespace

// No scope means "workspace", whereas an unknown name is an error and does not fall back.
Result<std::filesystem::path> resolve_root_scope(AppEnv const& env, std::optional<std::string> const& scope) {
    std::string_view const name = scope ? std::string_view(*scope) : "workspace";
    if (name == "workspace")
        return active_workspace_dir(env);
    if (name == "base")
        return base_workspace_dir(env);
    if (name == "home")
        return home_dir();
    return Error("unknown root scope: " + std::string(name));
}

// Whole components are compared, so "/a/b" contains "/a/b" and "/a/b/c" but not "/a/bc". Links and
// ".." are not resolved here, so callers pass canonical paths.
bool path_contains(std::filesystem::path const& folder, std::filesystem::path const& path) {
    auto path_part = path.begin();
    for (auto const& folder_part : folder) {
        if (path_part == path.end() || *path_part != folder_part)
            return false;
        ++path_part;
    }
    return true;
}

Result<std::filesystem::path> resolve_in_root(std::filesystem::path const& root, std::string_view path) {
    std::error_code error;
    auto const canonical_root = std::filesystem::canonical(root, error);
    if (error)
        return Error("root unavailable: " + os_error_text(error.value()));
    // The system would read a name only up to a zero byte, so such a name has no file.
    if (path.find('\0') != std::string_view::npos)
        return Error("file not found");
    // Resolving needs the target to exist, so this cannot serve for a file yet to be created.
    auto const target = std::filesystem::canonical(join_lexically(canonical_root, path), error);
    if (error)
        return Error("file not found");
    // The test must follow the resolving: the joined text may climb out with "..", start at "/" or
    // pass through a link that leads outside, and only the final target shows it.
    if (!path_contains(canonical_root, target))
        return Error("path escapes the workspace");
    return target;
}

// Takes root as already canonical; only the path is resolved here. Root "/a" with "/a/b/c" gives
// "b/c", the root itself gives an empty text, and a path outside gives none.
std::optional<std::string> workspace_relative_path(std::filesystem::path const& root,
                                                   std::filesystem::path const& path) {
    std::error_code error;
    auto const canonical = std::filesystem::canonical(path, error);
    if (error || !path_contains(root, canonical))
        return std::nullopt;
    std::string relative;
    for (auto const& part : canonical.lexically_relative(root)) {
        if (part == ".")
            continue;
        if (!relative.empty())
            relative += '/';
        relative += escaped_name_text(part.native());
    }
    return relative;
}

Result<std::filesystem::path> check_known_workspace(AppEnv const& env, std::string_view folder) {
    std::error_code error;
    // Cut at the zero byte, the text would be resolved as the shorter path before it.
    if (folder.find('\0') != std::string_view::npos)
        return Error("project directory not found");
    auto const canonical_folder = std::filesystem::canonical(std::filesystem::path(folder), error);
    if (error)
        return Error("project directory not found");

    auto const base = TRY(base_workspace_dir(env));
    auto const canonical_base = std::filesystem::canonical(base, error);
    if (error)
        return Error(os_error_text(error.value()));
    // The base folder counts at any depth, itself included.
    bool known = path_contains(canonical_base, canonical_folder);

    // Only the home folder itself counts: a folder below it may be anything of the user's.
    if (auto home = home_dir()) {
        auto const canonical_home = std::filesystem::canonical(*home, error);
        known = known || (!error && canonical_home == canonical_folder);
    }

    // Projects imported in place live outside the base folder.
    auto const projects = TRY(list_projects_core(env));
    // In-place projects must match exactly; a folder below one is not accepted. A project that can
    // no longer be resolved is passed over, and nothing is resolved once the folder is known.
    known = known || std::ranges::any_of(projects, [&](ProjectEntry const& project) {
                std::error_code project_error;
                auto const canonical_project = std::filesystem::canonical(project.path, project_error);
                return !project_error && canonical_project == canonical_folder;
            });

    if (!known)
        return Error("directory is not a Tamsu workspace");
    return canonical_folder;
}

} // namespace tamsu
