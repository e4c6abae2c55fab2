#include "core/snapshots/workspace_watcher.h"

#include "core/snapshots/git_snapshot.h"
#include "core/snapshots/snapshot_thread.h"
#include "core/support/breakable_lock.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace tamsu {

namespace {

// The active workspace; without a watcher when none could be made for it, and then rescanned.
struct WatchedFolder {
    std::unique_ptr<platform::FileWatcher> watcher;
    std::filesystem::path folder;
};

BreakableLock<std::optional<WatchedFolder>>& workspace_watcher_slot() {
    static auto* const slot = new BreakableLock<std::optional<WatchedFolder>>();
    return *slot;
}

// The same folder whether or not it is written with a trailing separator.
bool same_folder(std::filesystem::path const& left, std::filesystem::path const& right) {
    auto const trimmed = [](std::filesystem::path path) {
        if (!path.has_filename() && path.has_relative_path())
            path = path.parent_path();
        return path;
    };
    return trimmed(left) == trimmed(right);
}

} // namespace

bool wants_snapshot(platform::FileEvent const& event) {
    return std::none_of(event.paths.begin(), event.paths.end(), [](std::filesystem::path const& path) {
        return std::any_of(path.begin(), path.end(), [](std::filesystem::path const& component) {
            return component.native() == ".git";
        });
    });
}

platform::FileEventHandler workspace_event_handler(std::filesystem::path folder,
                                                   std::function<void(std::filesystem::path const&)> post,
                                                   std::function<void(std::filesystem::path const&)> rescan) {
    struct Reported {
        std::mutex mutex;
        std::set<std::filesystem::path> folders;
    };
    auto reported = std::make_shared<Reported>();
    return [folder = std::move(folder), post = std::move(post), rescan = std::move(rescan),
            reported](Result<platform::FileEvent> const& event) {
        if (!event)
            return;
        if (event->kind != platform::FileEventKind::Unwatched) {
            if (wants_snapshot(*event))
                post(folder);
            return;
        }
        for (auto const& unwatched : event->paths) {
            std::lock_guard lock(reported->mutex);
            if (reported->folders.insert(unwatched).second)
                std::fprintf(stderr,
                             "workspace watcher: could not watch %s: %s; it is snapshotted every %lld s\n",
                             unwatched.c_str(), event->reason.c_str(),
                             static_cast<long long>(
                                 std::chrono::ceil<std::chrono::seconds>(unwatched_rescan_period()).count()));
        }
        rescan(folder);
    };
}

namespace {

// Ends the watcher with the rescans it asked for.
void end_watching(std::optional<WatchedFolder>& watched) {
    if (!watched)
        return;
    auto const folder = watched->folder;
    watched.reset();
    end_snapshot_rescans(folder);
}

// A watcher of the whole folder, or none, said on standard error, when it cannot be made.
std::unique_ptr<platform::FileWatcher> new_watcher(std::filesystem::path const& folder) {
    auto created = platform::FileWatcher::create(
        workspace_event_handler(folder, queue_snapshot_path, rescan_snapshot_path));
    if (!created) {
        std::fprintf(stderr, "workspace watcher: could not create: %s\n", created.error().text().c_str());
        return nullptr;
    }
    if (auto watching = (*created)->watch_recursive(folder); !watching) {
        std::fprintf(stderr, "workspace watcher: could not watch %s: %s\n", folder.c_str(),
                     watching.error().text().c_str());
        return nullptr;
    }
    return std::move(*created);
}

} // namespace

void stop_workspace_watcher() {
    if (auto slot = workspace_watcher_slot().lock())
        end_watching(**slot);
}

void watch_workspace(std::filesystem::path const& folder) {
    auto slot = workspace_watcher_slot().lock();
    if (!slot)
        return;
    auto& watched = **slot;
    if (watched && same_folder(watched->folder, folder))
        return;
    if (is_home_folder(folder)) {
        end_watching(watched);
        return;
    }
    auto watcher = new_watcher(folder);
    // The old workspace is no longer the user's: its changes ask for nothing from now on, and the
    // new one is snapshotted periodically when no watcher reports its changes.
    auto previous = std::exchange(watched, WatchedFolder{std::move(watcher), folder});
    if (previous && !same_folder(previous->folder, folder))
        end_watching(previous);
    if (!watched->watcher)
        rescan_snapshot_path(folder);
}

} // namespace tamsu
