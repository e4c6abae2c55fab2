#include "core/workspace/locations.h"

#include "core/environment/runtime_paths.h"
#include "core/support/files.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "tamsu/platform/known_folders.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace tamsu {

namespace {

constexpr char active_workspace_file[] = "active-workspace.txt";
constexpr char base_workspace_file[] = "base-workspace.txt";
constexpr char default_base_name[] = "Tamsu";

// A location file holds one path; a hand-edited one may carry a line break or blanks around it.
// Anything else means the location is not set.
std::optional<std::filesystem::path> read_location_file(AppEnv const& env, char const* name) {
    auto const content = read_file(runtime_dir(env) / name);
    if (!content || !is_valid_utf8(*content))
        return std::nullopt;
    std::string_view const text = trim_white_space(*content);
    // A path with a zero byte would be cut short by the system and name another folder.
    if (text.empty() || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    return std::filesystem::path(text);
}

std::optional<std::filesystem::path> default_base_dir(AppEnv const& env) {
    if (env.documents_dir)
        return *env.documents_dir / default_base_name;
    // An empty HOME would put the base folder in whatever the current folder is.
    char const* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0' && is_valid_utf8(home))
        return std::filesystem::path(home) / "Documents" / default_base_name;
    return std::nullopt;
}

} // namespace

Result<std::filesystem::path> active_workspace_dir(AppEnv const& env) {
    return TRY(locate_active_workspace(env)).folder;
}

Result<std::filesystem::path> base_workspace_dir(AppEnv const& env) {
    return TRY(locate_base_workspace(env)).folder;
}

Result<WorkspaceLocation> locate_active_workspace(AppEnv const& env) {
    auto const active = read_location_file(env, active_workspace_file);
    if (active && is_folder(*active))
        return WorkspaceLocation{*active};
    auto base = TRY(locate_base_workspace(env));
    base.stand_in = base.stand_in || active.has_value();
    return base;
}

Result<WorkspaceLocation> locate_base_workspace(AppEnv const& env) {
    auto const configured = read_location_file(env, base_workspace_file);
    if (configured && is_folder(*configured)) {
        // A configured base folder that cannot take its subfolders is still the user's choice.
        (void)ensure_base_layout(*configured);
        return WorkspaceLocation{*configured};
    }
    auto const fallback = default_base_dir(env);
    if (!fallback)
        return Error("could not resolve a documents directory");
    return WorkspaceLocation{TRY(ensure_base_layout(*fallback)), configured.has_value()};
}

Result<std::filesystem::path> ensure_base_layout(std::filesystem::path const& base) {
    for (auto const& folder : {base, projects_root(base), sessions_root(base)})
        TRY(create_folders(folder));
    return base;
}

Result<std::filesystem::path> home_dir() {
    if (auto home = platform::home_dir())
        return *home;
    return Error("could not resolve the home directory");
}

std::filesystem::path projects_root(std::filesystem::path const& base) {
    return base / "projects";
}

std::filesystem::path sessions_root(std::filesystem::path const& base) {
    return base / "sessions";
}

std::filesystem::path workspace_data_dir(std::filesystem::path const& workspace) {
    return workspace / ".veyra";
}

} // namespace tamsu
