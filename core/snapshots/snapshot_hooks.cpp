/*
 * Binds the workspace hooks to the watcher, the snapshot thread and direct snapshots, and gives
 * the application its calls to stop them or to snapshot the active workspace.
 */
#include "core/snapshots/snapshot_hooks.h"

#include "core/snapshots/git_runs.h"
#include "core/snapshots/git_snapshot.h"
#include "core/snapshots/snapshot_thread.h"
#include "core/snapshots/workspace_watcher.h"
#include "core/workspace/locations.h"

namespace tamsu {

void connect_snapshot_hooks(WorkspaceHooks& hooks) {
    hooks.watch_workspace = [](std::string const& folder) { watch_workspace(folder); };
    hooks.snapshot_workspace = [](std::filesystem::path const& folder,
                                  std::string_view message) -> Result<void> {
        // The hook reports only success or failure, so whether a commit was written is dropped
        // here.
        TRY(snapshot_workspace(folder, message));
        return {};
    };
    hooks.queue_snapshot_path = [](std::filesystem::path const& folder) { queue_snapshot_path(folder); };
}

void stop_workspace_snapshots() {
    stop_workspace_watcher();
    kill_running_git();
}

Result<bool> commit_active_workspace_snapshot(AppEnv const& env, std::string_view message) {
    // If the active folder cannot be determined, that error returns before a snapshot starts.
    return snapshot_workspace(TRY(active_workspace_dir(env)), message);
}

} // namespace tamsu
