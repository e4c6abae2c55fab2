/*
 * Follows a file change from the watcher's event, through the filter and the handler, to the
 * snapshot thread that calls a snapshot function after the quiet time. Earlier cases feed in
 * events or folders by hand, or put a recorder in place of git; later ones run the process-wide
 * watcher and look for a repository on disk. The hooks, the rescan period, the watcher and the
 * captured standard error are process state, so the order of calls within a case matters.
 */
#include "core/snapshots/snapshot_log.h"
#include "core/snapshots/snapshot_thread.h"
#include "core/snapshots/workspace_watcher.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::EnvOverride;
using testing::TempDir;
using testing::write_text;

TEST(WorkspaceEvents, changes_inside_a_git_folder_ask_for_nothing) {
    using platform::FileEvent;
    using platform::FileEventKind;
    struct Case {
        FileEvent event;
        bool wanted;
    };
    // One path with a component spelled exactly .git is enough to drop the event, even when that
    // component lies above the workspace or comes last. The match is by whole component and by
    // case, so .gitignore and .GIT still ask for a snapshot, and so does an event without paths.
    Case const cases[] = {
        {{FileEventKind::Modify, {"/w/notes.txt"}}, true},
        {{FileEventKind::Create, {"/w/.veyra/runs.jsonl"}}, true},
        {{FileEventKind::Other, {}}, true},
        {{FileEventKind::Modify, {"/w/.git/veyra-index"}}, false},
        {{FileEventKind::Remove, {"/w/a.txt", "/w/sub/.git"}}, false},
        {{FileEventKind::Modify, {"/.git/w/notes.txt"}}, false},
        {{FileEventKind::Modify, {"/w/.GIT/x"}}, true},
        {{FileEventKind::Modify, {"/w/.gitignore"}}, true},
    };
    for (auto const& c : cases) {
        // An event may carry no path, and front() on an empty vector is undefined, so the failure
        // label falls back to an empty string.
        auto const first = c.event.paths.empty() ? std::string() : c.event.paths.front().string();
        EXPECT_EQ(wants_snapshot(c.event), c.wanted) << first;
    }
}

// Records the snapshots the thread takes, with their time.
struct SnapshotLog {
    // Guards taken, which the snapshot thread appends to while the test thread reads it.
    std::mutex mutex;
    std::vector<std::pair<fs::path, std::chrono::steady_clock::time_point>> taken;

    // The returned function keeps a pointer to this log, so the log must outlive the thread that
    // calls it. The tests declare the log before the thread, because locals are destroyed in
    // reverse order.
    SnapshotThread::Snapshot recorder() {
        return [this](fs::path const& folder, std::string_view message) -> Result<bool> {
            EXPECT_EQ(message, "Snapshot workspace changes");
            std::lock_guard lock(mutex);
            taken.emplace_back(folder, std::chrono::steady_clock::now());
            return true;
        };
    }
    // Takes the mutex itself, so a caller must not already hold it; the tests call this before
    // they lock the log to read its entries.
    std::size_t count() {
        std::lock_guard lock(mutex);
        return taken.size();
    }
};

// The road of one edit: the watcher sees it, posts the folder, and the thread snapshots it once,
// three seconds later.
TEST(WorkspaceWatcher, an_edit_in_a_new_subfolder_gives_one_snapshot_three_seconds_later) {
    TempDir dir;
    fs::create_directories(dir / ".git" / "objects");
    SnapshotLog log;
    SnapshotThread thread(log.recorder());
    auto watcher = platform::FileWatcher::create(workspace_event_handler(
        dir.path(), [&](fs::path const& folder) { thread.post(folder); }, [](fs::path const&) {}));
    ASSERT_TRUE(watcher) << watcher.error().text();
    ASSERT_TRUE((*watcher)->watch_recursive(dir.path()));

    write_text(dir / ".git" / "objects" / "x", "git's own");
    // 3.5 s is longer than the three quiet seconds, so a snapshot wrongly asked for by the write
    // above would already be in the log.
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(log.count(), 0u) << "a change inside .git asked for a snapshot";

    fs::create_directories(dir / "new" / "deeper");
    // Gives the watcher time to pick up the new folders before a file is written in the deeper
    // one. Making the folders is itself a change, and the edit restarts its quiet time, so one
    // snapshot covers both.
    std::this_thread::sleep_for(200ms);
    auto const edited = std::chrono::steady_clock::now();
    write_text(dir / "new" / "deeper" / "notes.txt", "edited");
    std::this_thread::sleep_for(5s);

    std::lock_guard lock(log.mutex);
    ASSERT_EQ(log.taken.size(), 1u);
    EXPECT_EQ(log.taken[0].first, dir.path());
    auto const delay = log.taken[0].second - edited;
    // Had the quiet time run from the making of the folders, about 200 ms before the edit, the
    // delay would be near 2800 ms and miss this lower bound.
    EXPECT_GE(delay, 2900ms);
    EXPECT_LE(delay, 4500ms);
}

// Files that change while git reads them fail a snapshot: it is taken again once the folder has
// been quiet.
TEST(WorkspaceWatcher, a_failed_snapshot_is_tried_once_more_after_the_quiet_time) {
    SnapshotLog log;
    auto const record = log.recorder();
    std::atomic<int> calls = 0;
    SnapshotThread thread([&](fs::path const& folder, std::string_view message) -> Result<bool> {
        (void)record(folder, message);
        // Only the first call fails. The attempt is recorded before the result is chosen, so the
        // failed one counts too and the loop below waits for two.
        if (calls++ == 0)
            return Error("git add -A -- . failed: error: open(\"data.csv\"): No such file or directory");
        return true;
    });
    ::testing::internal::CaptureStderr();
    thread.post("/w");
    // The deadline only bounds a hang: the loop ends as soon as the second attempt is recorded.
    auto const deadline = std::chrono::steady_clock::now() + 60s;
    while (log.count() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::StartsWith("workspace git snapshot skipped: git add -A -- . failed: "));
    ASSERT_EQ(log.count(), 2u) << "the failed snapshot was not taken again";
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.taken[1].first, "/w");
    EXPECT_GE(log.taken[1].second - log.taken[0].second, 2900ms) << "not after the quiet time";
}

// A folder no watch covers is named once, and the workspace is then snapshotted periodically.
TEST(WorkspaceWatcher, an_unwatched_folder_is_named_once_and_rescanned_periodically) {
    TempDir dir;
    std::vector<fs::path> posted;
    std::vector<fs::path> rescanned;
    // The first callback gets the workspace when something changed, the second when a folder in it
    // has no watch. Both are handed the workspace and not the folder inside it that the event
    // names.
    auto const handler = workspace_event_handler(
        dir.path(), [&](fs::path const& folder) { posted.push_back(folder); },
        [&](fs::path const& folder) { rescanned.push_back(folder); });
    platform::FileEvent const unwatched{
        platform::FileEventKind::Unwatched, {dir / "data"}, "No space left on device (os error 28)"};

    std::vector<std::string> logged;
    // This hook and the notice hook hold references to locals of this test, so both are cleared
    // again before those locals end.
    set_snapshot_debug_log([&logged](std::string_view line) { logged.emplace_back(line); });
    std::vector<WatchNotice> shown;
    set_watch_notice_hook([&shown](WatchNotice const& notice) { shown.push_back(notice); });
    platform::FileEvent const also_unwatched{platform::FileEventKind::Unwatched, {dir / "more"}, "again"};

    ::testing::internal::CaptureStderr();
    // The same folder twice, then another one: the debug log gets two lines and the screen one
    // notice, but the rescan callback runs for all three events.
    handler(unwatched);
    handler(unwatched);
    handler(also_unwatched);
    std::string const said = ::testing::internal::GetCapturedStderr();
    set_snapshot_debug_log({});
    set_watch_notice_hook({});
    std::string const first_line = "workspace watcher: could not watch " + (dir / "data").string() +
                                   ": No space left on device (os error 28); it is snapshotted every 60 s";
    EXPECT_TRUE(said.starts_with(first_line + "\n")) << said;
    ASSERT_EQ(logged.size(), 2u) << "each folder once in the debug log";
    EXPECT_EQ(logged[0], "[snapshots] " + first_line);
    ASSERT_EQ(shown.size(), 1u) << "the workspace's notice once on screen";
    EXPECT_EQ(shown[0].folder, dir.path());
    EXPECT_EQ(shown[0].period, 60s);
    // The notice stays readable after the hook is cleared, and it keeps the first reason: the
    // second folder's "again" does not replace it.
    ASSERT_TRUE(workspace_watch_notice());
    EXPECT_EQ(workspace_watch_notice()->reason, "No space left on device (os error 28)");
    EXPECT_TRUE(posted.empty()) << "an unwatched folder is no change";
    EXPECT_EQ(rescanned, (std::vector<fs::path>{dir.path(), dir.path(), dir.path()}));

    SnapshotLog log;
    SnapshotThread thread(log.recorder());
    thread.rescan_every(dir.path(), 200ms);
    // The longer period must not displace the shorter one: with an hour between snapshots the log
    // could not reach three entries within the 20 s below.
    thread.rescan_every(dir.path(), 1h);
    auto const deadline = std::chrono::steady_clock::now() + 20s;
    while (log.count() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_GE(log.count(), 3u) << "no periodic snapshots";
}

// The watchers the process holds, each one inotify instance.
std::size_t inotify_instances() {
    std::size_t count = 0;
    // Linux shows each open descriptor here as a link, and one for inotify reads
    // anon_inode:inotify.
    for (auto const& entry : fs::directory_iterator("/proc/self/fd")) {
        // With an error code, a descriptor that is gone by the time its link is read gives an
        // empty path, which does not match, instead of an exception that ends the count.
        std::error_code error;
        if (fs::read_symlink(entry.path(), error).string() == "anon_inode:inotify")
            ++count;
    }
    return count;
}

// Polls every 50 ms for up to 60 s and then looks once more, so a path that appears at the last
// moment still counts. The long limit costs time only when the path does not come.
bool eventually_exists(fs::path const& path) {
    auto const deadline = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    return fs::exists(path);
}

// What the watcher itself said: the snapshot thread may meanwhile report on an earlier case's
// folder, removed while it was being snapshotted.
std::vector<std::string> watcher_lines(std::string const& said) {
    std::vector<std::string> lines;
    std::istringstream stream(said);
    for (std::string line; std::getline(stream, line);) {
        if (line.starts_with("workspace watcher: "))
            lines.push_back(line);
    }
    return lines;
}

// No file descriptor left for the watcher to be made with, for as long as it lives.
struct NoFreeDescriptors {
    // The limits found at construction, which the destructor puts back.
    rlimit before{};
    NoFreeDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &before);
        rlimit none = before;
        // Only the soft limit is lowered, because a process without privileges may raise that one
        // again up to the hard limit. With 3, a new descriptor could only be number 0, 1 or 2;
        // those already open above that keep working.
        none.rlim_cur = 3;
        ::setrlimit(RLIMIT_NOFILE, &none);
    }
    ~NoFreeDescriptors() { ::setrlimit(RLIMIT_NOFILE, &before); }
};

// The process's watcher and snapshot thread with the real git: a workspace that no watcher can
// follow is snapshotted periodically, and the previous workspace is no longer watched.
TEST(WorkspaceWatcher,
     a_workspace_no_watcher_can_follow_is_snapshotted_periodically_and_the_old_one_is_let_go) {
    // Replaces the 60 s period, so that a rescan comes well within the time eventually_exists
    // waits.
    set_unwatched_rescan_period(200ms);
    struct Case {
        char const* what;
        bool exists;
        bool descriptors;
        char const* said;
    };
    // Without descriptors nothing new may run, not even a first check of the sanitizers: that case
    // comes first, with the snapshot thread started and idle, without an old watcher to end, and
    // after the same code has run once with descriptors.
    Case const cases[] = {
        {"no watcher to be had", true, false, "workspace watcher: could not create: "},
        {"a folder that is not there yet", false, true, "workspace watcher: could not watch "},
    };
    ::testing::internal::CaptureStderr();
    // The warm-up run that the comment above asks for; what it says is captured and dropped.
    watch_workspace("/nowhere");
    stop_workspace_watcher();
    (void)::testing::internal::GetCapturedStderr();
    for (auto const& [what, exists, descriptors, said] : cases) {
        SCOPED_TRACE(what);
        TempDir old_workspace;
        TempDir parent;
        fs::path const workspace = parent / "workspace";
        if (exists)
            fs::create_directories(workspace);
        if (descriptors) {
            watch_workspace(old_workspace.path());
            ::testing::internal::CaptureStderr();
            // Appending an empty part adds a trailing separator, and the folder spelled that way
            // must keep the watcher it has.
            watch_workspace(old_workspace.path() / "");
            EXPECT_THAT(watcher_lines(::testing::internal::GetCapturedStderr()), ::testing::IsEmpty())
                << "the same folder made a new watcher";
            // Shows that the old workspace really had a watcher, so the zero expected further down
            // means it was ended.
            ASSERT_EQ(inotify_instances(), 1u);
        }

        ::testing::internal::CaptureStderr();
        {
            // The inner scope holds the limit for this one call. Capturing starts before it and is
            // read back after it, since both need descriptors, as does the listing of
            // /proc/self/fd.
            std::optional<NoFreeDescriptors> exhausted;
            if (!descriptors)
                exhausted.emplace();
            watch_workspace(workspace);
        }
        auto const lines = watcher_lines(::testing::internal::GetCapturedStderr());
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.front().starts_with(said)) << lines.front();
        EXPECT_EQ(inotify_instances(), 0u) << "the old workspace is still watched";

        // Accepts a folder that is already there. In the second case the folder appears only now,
        // after the watch has failed, so it takes a periodic rescan to find it.
        fs::create_directories(workspace);
        write_text(workspace / "notes.txt", "n");
        EXPECT_TRUE(eventually_exists(workspace / ".git" / ".veyra-snapshots"))
            << "the unwatched workspace was not snapshotted";
        stop_workspace_watcher();
    }
}

TEST(WorkspaceWatcher, the_home_folder_ends_watching) {
    TempDir home;
    TempDir dir;
    EnvOverride const set_home("HOME", home.path().string());
    watch_workspace(dir.path());
    // Naming the home folder ends the watch on dir and starts none of its own, so neither write
    // below may lead to a repository.
    watch_workspace(home.path());

    write_text(dir / "notes.txt", "n");
    write_text(home / "notes.txt", "n");
    // Only waiting can show that nothing happens: 4.5 s leaves 1.5 s beyond the three quiet
    // seconds for an unwanted snapshot to appear.
    std::this_thread::sleep_for(4500ms);

    EXPECT_FALSE(fs::exists(dir / ".git"));
    EXPECT_FALSE(fs::exists(home / ".git"));
}

} // namespace
} // namespace tamsu
