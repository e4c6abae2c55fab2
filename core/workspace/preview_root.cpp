/*
 * Chooses the folder through which a file is previewed and decides whether the file may be
 * previewed at all. The two answers are independent: the root search tries the project and session
 * folders, then the active workspace, then the file's own folder, while preview_may_serve looks
 * only at the file's path. Paths are compared by name, so callers pass canonical files and the
 * workspace folders are made canonical here.
 */
#include "core/workspace/preview_root.h"

#include "core/workspace/kept_data_folder.h"
#include "core/workspace/locations.h"
#include "core/workspace/root_scope.h"

#include <optional>

namespace tamsu {

namespace {

std::optional<std::filesystem::path> canonical_or_none(Result<std::filesystem::path> const& folder) {
    if (!folder)
        return std::nullopt;
    std::error_code error;
    auto canonical = std::filesystem::canonical(*folder, error);
    if (error)
        return std::nullopt;
    return canonical;
}

// The folder directly inside `container` that holds `file`, when the file lies deeper than that.
std::optional<std::filesystem::path> child_holding(std::filesystem::path const& container,
                                                   std::filesystem::path const& file) {
    if (!path_contains(container, file) || file == container)
        return std::nullopt;
    // With the container /b/projects, the file /b/projects/a/x/y.html gives /b/projects/a;
    // /b/projects/y.html is its own child and gives none.
    auto const child = container / *file.lexically_relative(container).begin();
    if (child == file)
        return std::nullopt;
    return child;
}

} // namespace

std::filesystem::path narrowest_preview_root(AppEnv const& env, std::filesystem::path const& file) {
    auto const base = canonical_or_none(base_workspace_dir(env));
    if (base) {
        for (auto const& container : {projects_root(*base), sessions_root(*base)}) {
            if (auto folder = child_holding(container, file))
                return std::move(*folder);
        }
    }
    auto const active = canonical_or_none(active_workspace_dir(env));
    auto const data = app_data_folder_name(env);
    // A workspace that holds the base folder or the application's data would expose far more than
    // one project, so its files fall back to their own folder.
    if (active && active != file && path_contains(*active, file) &&
        !(data && path_contains(*active, *data)) && !(base && path_contains(*active, *base)))
        return *active;
    return file.parent_path();
}

bool preview_may_serve(AppEnv const& env, std::filesystem::path const& file) {
    return preview_may_serve(app_data_folder_name(env), file);
}

bool preview_may_serve(std::optional<std::filesystem::path> const& data_folder,
                       std::filesystem::path const& file) {
    if (data_folder && path_contains(*data_folder, file))
        return false;
    static auto const data_folder_name = workspace_data_dir({}).filename();
    // Whole names are compared, so "notes.git" passes while ".git" is refused at any depth.
    for (auto const& part : file) {
        if (part == ".git" || part == data_folder_name)
            return false;
    }
    return true;
}

} // namespace tamsu
