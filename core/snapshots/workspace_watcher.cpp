#include "core/snapshots/workspace_watcher.h"

#include "core/snapshots/git_snapshot.h"
#include "core/snapshots/snapshot_log.h"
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

struct WatchNotices {
    std::mutex mutex;
    std::optional<WatchNotice> current;
    std::function<void(WatchNotice const&)> hook;
};

WatchNotices& watch_notices() {
    static auto* const notices = new WatchNotices();
    return *notices;
}

std::chrono::seconds rescan_seconds() {
    return std::chrono::ceil<std::chrono::seconds>(unwatched_rescan_period());
}

// Says on standard error and in the debug log that `folder` is no longer watched, and gives the
// workspace's notice the first time for that workspace.
void tell_unwatched(std::filesystem::path const& workspace, std::filesystem::path const& folder,
                    std::string const& reason) {
    auto const text = "workspace watcher: could not watch " + folder.string() + ": " + reason +
                      "; it is snapshotted every " + std::to_string(rescan_seconds().count()) + " s";
    std::fprintf(stderr, "%s\n", text.c_str());
    write_snapshot_debug_log(text);
    std::function<void(WatchNotice const&)> hook;
    WatchNotice notice{workspace, reason, rescan_seconds()};
    {
        auto& notices = watch_notices();
        std::lock_guard lock(notices.mutex);
        if (notices.current && notices.current->folder == workspace)
            return;
        notices.current = notice;
        hook = notices.hook;
    }
    if (hook)
        hook(notice);
}

void forget_watch_notice() {
    auto& notices = watch_notices();
    std::lock_guard lock(notices.mutex);
    notices.current.reset();
}

} // namespace

std::optional<WatchNotice> workspace_watch_notice() {
    auto& notices = watch_notices();
    std::lock_guard lock(notices.mutex);
    return notices.current;
}

void set_watch_notice_hook(std::function<void(WatchNotice const&)> hook) {
    auto& notices = watch_notices();
    std::lock_guard lock(notices.mutex);
    notices.hook = std::move(hook);
}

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
            bool first = false;
            {
                std::lock_guard lock(reported->mutex);
                first = reported->folders.insert(unwatched).second;
            }
            if (first)
                tell_unwatched(folder, unwatched, event->reason);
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
        tell_unwatched(folder, folder, watching.error().text());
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
    forget_watch_notice();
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
