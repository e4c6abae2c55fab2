#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tamsu {

// What the workspace subsystem asks of the subsystems that follow the active workspace: the
// notebook server, the workspace watcher and snapshots, and the remote machines file. Each of
// them connects its slot once at start, before any command runs; a slot left empty does nothing,
// so the file commands work the same without them.
struct WorkspaceHooks {
    // Makes the workspace watcher follow this folder.
    std::function<void(std::string const& folder)> watch_workspace;
    // Starts re-rooting a running notebook server at the active workspace, in the background.
    std::function<void()> schedule_jupyter_reroot;
    // Copies the base folder's machines file into the active workspace, or removes its copy.
    std::function<void()> carry_compute_machines;
    // Commits the folder's content as one snapshot now.
    std::function<Result<void>(std::filesystem::path const& folder, std::string_view message)>
        snapshot_workspace;
    // Posts a folder to the snapshot thread; never waits and never fails.
    std::function<void(std::filesystem::path const& folder)> queue_snapshot_path;
};

// The hook calls as the workspace code makes them; each does nothing when its slot is empty.
void watch_workspace(WorkspaceHooks const& hooks, std::string const& folder);
void schedule_jupyter_reroot(WorkspaceHooks const& hooks);
void carry_compute_machines(WorkspaceHooks const& hooks);
void queue_snapshot_path(WorkspaceHooks const& hooks, std::filesystem::path const& folder);
// A failed snapshot never fails its caller: it is printed on standard error.
void snapshot_or_report(WorkspaceHooks const& hooks, std::filesystem::path const& folder,
                        std::string_view message);

} // namespace tamsu
