/*
 * Calls the workspace hooks through their slots, testing each slot first because calling an empty
 * std::function throws. The snapshot call is the only one with a result to handle.
 */
#include "core/environment/workspace_hooks.h"

#include <cstdio>

namespace tamsu {

void watch_workspace(WorkspaceHooks const& hooks, std::string const& folder) {
    if (hooks.watch_workspace)
        hooks.watch_workspace(folder);
}

void schedule_jupyter_reroot(WorkspaceHooks const& hooks) {
    if (hooks.schedule_jupyter_reroot)
        hooks.schedule_jupyter_reroot();
}

void carry_compute_machines(WorkspaceHooks const& hooks) {
    if (hooks.carry_compute_machines)
        hooks.carry_compute_machines();
}

void queue_snapshot_path(WorkspaceHooks const& hooks, std::filesystem::path const& folder) {
    if (hooks.queue_snapshot_path)
        hooks.queue_snapshot_path(folder);
}

void snapshot_or_report(WorkspaceHooks const& hooks, std::filesystem::path const& folder,
                        std::string_view message) {
    if (!hooks.snapshot_workspace)
        return;
    // The failure ends here as one line on standard error; the caller gets no result and cannot
    // tell a skipped snapshot from a made one.
    if (auto committed = hooks.snapshot_workspace(folder, message); !committed)
        std::fprintf(stderr, "workspace git snapshot skipped: %s\n", committed.error().text().c_str());
}

} // namespace tamsu
