#pragma once

#include "tamsu/platform/file_watcher.h"

#include <filesystem>
#include <functional>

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

// The handler of a watcher made for `folder`: posts the folder through `post` for each event that
// wants a snapshot; errors are dropped. A folder below that cannot be watched is named once on
// standard error, and `rescan` is asked to snapshot the workspace folder periodically instead.
platform::FileEventHandler workspace_event_handler(std::filesystem::path folder,
                                                   std::function<void(std::filesystem::path const&)> post,
                                                   std::function<void(std::filesystem::path const&)> rescan);

} // namespace tamsu
