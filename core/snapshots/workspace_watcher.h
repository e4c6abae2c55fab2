#pragma once

#include "tamsu/platform/file_watcher.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tamsu {

// Moves the process's one workspace watcher to `folder`: every change below it, except inside a
// ".git" folder, posts the folder for a snapshot. The same folder keeps its watcher; the home
// folder ends watching; a folder for which no watcher can be made is snapshotted periodically
// instead, and the previous watcher stops all the same.
void watch_workspace(std::filesystem::path const& folder);

// Stops the workspace watcher, if any; a later `watch_workspace` starts one again.
void stop_workspace_watcher();

// Whether a watcher event asks for a snapshot: a change that touches no ".git" folder.
bool wants_snapshot(platform::FileEvent const& event);

// That changes in the workspace are no longer seen as they happen (the system's watches ran out,
// or none could be made), so it is snapshotted every `period` instead.
struct WatchNotice {
    std::filesystem::path folder;
    std::string reason;
    std::chrono::seconds period;
};

// The notice for the watched workspace, if any, for a page that starts after it was given.
std::optional<WatchNotice> workspace_watch_notice();

// Called once for each notice (on the thread that found it), besides standard error and the
// debug log; the application shows it on screen.
void set_watch_notice_hook(std::function<void(WatchNotice const&)> hook);

// The handler of a watcher made for `folder`: posts the folder through `post` for each event that
// wants a snapshot; errors are dropped. A folder below that cannot be watched is named once on
// standard error and in the debug log, given once as the workspace's notice, and `rescan` is asked
// to snapshot the workspace folder periodically instead.
platform::FileEventHandler workspace_event_handler(std::filesystem::path folder,
                                                   std::function<void(std::filesystem::path const&)> post,
                                                   std::function<void(std::filesystem::path const&)> rescan);

} // namespace tamsu
