/*
 * Works out which folders the runs index covers and finds the one a given folder or file belongs
 * to. The list is built afresh from disk on each call, and both lookups at the end search it.
 * Paths are compared as lists of names, so a trailing slash makes no difference and /w/ab does not
 * count as inside /w/a. That comparison never looks at the disk, so links are resolved beforehand
 * wherever the real place matters.
 */
#include "core/runs_index/index_workspaces.h"

#include "core/support/files.h"
#include "core/workspace/locations.h"
#include "core/workspace/projects.h"

#include <algorithm>

namespace tamsu {

namespace {

// A folder that is no link: links never make a workspace of what they point at.
bool is_plain_folder(std::filesystem::directory_entry const& entry) {
    std::error_code error;
    // is_directory follows links, so a link to a folder passes the first question and needs the
    // second to be turned away. A failed check counts as no folder.
    return entry.is_directory(error) && !error && !entry.is_symlink(error) && !error;
}

template <typename Visit> void for_each_plain_folder(std::filesystem::path const& folder, Visit visit) {
    std::error_code error;
    // A folder that cannot be opened gives no visits, and a failure halfway ends the walk with
    // what was visited so far.
    for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        if (is_plain_folder(*entries))
            visit(entries->path());
    }
}

// canonical fails for a path that does not exist, so a vanished folder keeps the spelling it came
// with.
std::filesystem::path canonical_or_given(std::filesystem::path const& path) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical;
}

// Unlike canonical_or_given, gives nothing for a folder that cannot be resolved, so that a lookup
// cannot match it by spelling alone.
std::optional<std::vector<std::string>> canonical_parts(std::filesystem::path const& path) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    if (error)
        return std::nullopt;
    return path_parts(canonical);
}

} // namespace

std::vector<std::string> path_parts(std::filesystem::path const& path) {
    std::vector<std::string> parts;
    for (auto const& part : path) {
        std::string name = part.native();
        // A trailing slash yields an empty last name: /w/a/ and /w/a both give "/", "w", "a". A
        // ".." stays, since dropping it needs the disk.
        if (name.empty() || (name == "." && !parts.empty()))
            continue;
        parts.push_back(std::move(name));
    }
    return parts;
}

bool parts_contain(std::vector<std::string> const& folder, std::vector<std::string> const& path) {
    // The size test must come first, or equal would read past the end of a shorter path.
    return folder.size() <= path.size() && std::equal(folder.begin(), folder.end(), path.begin());
}

std::vector<std::filesystem::path>
project_workspace_folders(std::span<std::filesystem::path const> projects) {
    std::vector<std::filesystem::path> folders;
    for (auto const& project : projects) {
        auto const meta = read_project_meta(project);
        if (!meta)
            continue;
        folders.push_back(
            canonical_or_given(meta->source_path ? std::filesystem::path(*meta->source_path) : project));
    }
    return folders;
}

std::vector<std::filesystem::path> list_index_workspaces(std::filesystem::path const& base) {
    std::vector<std::filesystem::path> list{base};
    for_each_plain_folder(base, [&](std::filesystem::path const& entry) {
        std::string const name = entry.filename().native();
        if (!name.empty() && name.starts_with('.'))
            return;
        // These two folders are containers: their subfolders are listed in their place, one level
        // down.
        if (name == "projects" || name == "sessions")
            for_each_plain_folder(entry, [&](std::filesystem::path const& inner) { list.push_back(inner); });
        else
            list.push_back(entry);
    });
    auto const base_parts = path_parts(canonical_or_given(base));
    for (auto const& folder : project_workspace_folders(list_project_dirs(base))) {
        // Projects inside the base are left out here; the walk above has already listed those that
        // lie where it looks.
        if (!parts_contain(base_parts, path_parts(folder)))
            list.push_back(folder);
    }
    auto const by_parts = [](std::filesystem::path const& a, std::filesystem::path const& b) {
        return path_parts(a) < path_parts(b);
    };
    // The sort puts equal paths side by side for unique, and being stable it keeps the spelling
    // that was listed first.
    std::stable_sort(list.begin(), list.end(), by_parts);
    list.erase(std::unique(list.begin(), list.end(),
                           [](auto const& a, auto const& b) { return path_parts(a) == path_parts(b); }),
               list.end());
    return list;
}

std::optional<std::filesystem::path> workspace_holding(std::filesystem::path const& base,
                                                       std::filesystem::path const& file) {
    auto const file_parts = path_parts(file);
    std::optional<std::filesystem::path> innermost;
    std::size_t depth = 0;
    for (auto const& folder : list_index_workspaces(base)) {
        auto const parts = canonical_parts(folder);
        // For /w/a/x, both /w (2 parts) and /w/a (3 parts) hold the file, and the deeper one wins
        // whatever the order of the list.
        if (!parts || !parts_contain(*parts, file_parts) || (innermost && parts->size() <= depth))
            continue;
        innermost = canonical_or_given(folder);
        depth = parts->size();
    }
    return innermost;
}

Result<std::filesystem::path> resolve_registered_workspace(AppEnv const& env, std::string_view workspace) {
    auto const base = TRY(base_workspace_dir(env));
    std::error_code error;
    auto const canonical_base = std::filesystem::canonical(base, error);
    if (error)
        return file_system_error(error);
    // A zero byte would cut the name short and name another folder.
    if (workspace.find('\0') != std::string_view::npos)
        return Error("workspace unavailable");
    auto const canonical = std::filesystem::canonical(std::filesystem::path(workspace), error);
    if (error || !is_folder(canonical))
        return Error("workspace unavailable");
    auto const wanted = path_parts(canonical);
    auto const matches = [&](std::filesystem::path const& folder) {
        // A folder that cannot be resolved compares as none and so never equals the wanted parts.
        return canonical_parts(folder) == wanted;
    };
    auto const registered = list_index_workspaces(canonical_base);
    bool const is_registered = std::ranges::any_of(registered, matches);
    bool const is_project =
        std::ranges::any_of(project_workspace_folders(list_project_dirs(canonical_base)), matches);
    // A project counts wherever it lies, even deep inside the base where list_index_workspaces
    // leaves it out. Other folders must also lie inside the base.
    if (is_project || (is_registered && parts_contain(path_parts(canonical_base), wanted)))
        return canonical;
    return Error("workspace is not registered");
}

} // namespace tamsu
