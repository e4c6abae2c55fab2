#include "core/workspace/switching.h"

#include "core/environment/runtime_paths.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/safe_files.h"
#include "core/support/unicode_text.h"
#include "core/support/unique_fd.h"
#include "core/workspace/folder_trust.h"
#include "core/workspace/harness_seed.h"
#include "core/workspace/locations.h"
#include "core/workspace/root_scope.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace tamsu {

namespace {

constexpr char active_workspace_file[] = "active-workspace.txt";
constexpr char base_workspace_file[] = "base-workspace.txt";
constexpr char session_marker_name[] = "session.txt";

// A zero byte would cut the path short at the system and name another folder.
bool is_absolute_path(std::string_view path) {
    return path.starts_with('/') && path.find('\0') == std::string_view::npos;
}

Result<std::string> canonical_text(std::filesystem::path const& folder) {
    std::error_code error;
    auto const canonical = std::filesystem::canonical(folder, error);
    if (error)
        return Error(os_error_text(error.value()));
    return platform_string_to_text(canonical);
}

// The one way a location file is written, so that folders kept from the old content are given up.
Result<void> store_location(AppEnv const& env, char const* file, std::string const& folder) {
    TRY(write_file_durably(runtime_dir(env) / file, folder));
    env.workspace_location_writes.fetch_add(1, std::memory_order_release);
    return {};
}

// A workspace is the agent's to read and the preview's to serve: the home, or any folder that holds
// the application's data or the folder of all projects, would hand them the tokens and the other
// projects. They are refused as an import refuses them.
Result<void> refuse_folder_of_ours(AppEnv const& env, std::filesystem::path const& folder) {
    if (!env.app_data_dir.empty() &&
        path_contains(folder, std::filesystem::weakly_canonical(env.app_data_dir)))
        return Error("cannot open a folder that holds the app's data");
    std::error_code error;
    if (auto const base = base_workspace_dir(env)) {
        auto const canonical_base = std::filesystem::canonical(*base, error);
        if (!error && folder != canonical_base && path_contains(folder, canonical_base))
            return Error("cannot open a folder that contains the app's workspace");
    }
    return {};
}

} // namespace

Result<std::string> set_active_workspace(AppEnv const& env, std::string_view path, MissingFolder missing) {
    if (!is_absolute_path(path))
        return Error("workspace path must be absolute");
    std::filesystem::path const folder(path);
    if (missing == MissingFolder::Fail && !is_folder(folder))
        return Error("the folder " + std::string(path) + " is no longer there: it was moved or deleted");
    if (auto made = create_folders(folder); !made)
        return made.error().with_prefix("could not create folder: ");
    auto const stored = TRY(canonical_text(folder));
    TRY(refuse_folder_of_ours(env, stored));
    TRY(store_location(env, active_workspace_file, stored));
    watch_workspace(env.workspace_hooks, stored);
    return stored;
}

Result<std::string> set_base_workspace(AppEnv const& env, std::string_view path) {
    if (!is_absolute_path(path))
        return Error("workspace base must be absolute");
    std::filesystem::path const folder(path);
    if (auto laid_out = ensure_base_layout(folder); !laid_out)
        return laid_out.error().with_prefix("could not create folder: ");
    auto const stored = TRY(canonical_text(folder));
    TRY(store_location(env, base_workspace_file, stored));
    return stored;
}

Result<std::string> create_dated_workspace(AppEnv const& env, std::string_view name) {
    // "." would name the sessions folder itself.
    if (name.empty() || name == "." || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos || name.find("..") != std::string_view::npos)
        return Error("invalid folder name");
    auto const base = TRY(base_workspace_dir(env));
    std::filesystem::path const folder = sessions_root(base) / name;
    bool const made_here = !std::filesystem::exists(std::filesystem::symlink_status(folder));
    auto const stored = TRY(set_active_workspace(env, platform_string_to_text(folder)));
    seed_harness(env, stored);
    // A folder made here holds nobody else's configuration, only what we seeded; one that was
    // there already may.
    if (made_here)
        (void)trust_folder(env, stored);
    snapshot_or_report(env.workspace_hooks, stored, "Initialize workspace");
    return stored;
}

void follow_active_workspace(AppEnv const& env) {
    schedule_jupyter_reroot(env.workspace_hooks);
    carry_compute_machines(env.workspace_hooks);
}

Result<void> record_session_marker(AppEnv const& env, std::string_view session_id) {
    std::string_view const id = trim_white_space(session_id);
    if (id.empty())
        return {};
    auto const workspace = TRY(active_workspace_dir(env));
    TRY(create_folders(workspace));
    // The workspace is the user's to trust; its data folder and the marker in it are taken
    // without following a link, so that one planted there cannot carry the write elsewhere.
    auto const root = TRY(open_folder(workspace));
    auto const data_dir = TRY(enter_folder(root.get(), workspace_data_dir(workspace).filename()));
    auto const temporary =
        TRY(write_temporary_file_at(data_dir.get(), [&](int file) { return write_all(file, id); }));
    if (::renameat(data_dir.get(), temporary.c_str(), data_dir.get(), session_marker_name) == 0)
        return {};
    // Without the rename the marker is written directly; a failure of that write is the
    // caller's to know.
    auto written = write_file_at(data_dir.get(), session_marker_name, id);
    ::unlinkat(data_dir.get(), temporary.c_str(), 0);
    return written;
}

} // namespace tamsu
