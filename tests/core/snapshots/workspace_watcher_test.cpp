#include "core/snapshots/snapshot_thread.h"
#include "core/snapshots/workspace_watcher.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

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
        auto const first = c.event.paths.empty() ? std::string() : c.event.paths.front().string();
        EXPECT_EQ(wants_snapshot(c.event), c.wanted) << first;
    }
}

// Records the snapshots the thread takes, with their time.
struct SnapshotLog {
    std::mutex mutex;
    std::vector<std::pair<fs::path, std::chrono::steady_clock::time_point>> taken;

    SnapshotThread::Snapshot recorder() {
        return [this](fs::path const& folder, std::string_view message) -> Result<bool> {
            EXPECT_EQ(message, "Snapshot workspace changes");
            std::lock_guard lock(mutex);
            taken.emplace_back(folder, std::chrono::steady_clock::now());
            return true;
        };
    }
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
    std::this_thread::sleep_for(3500ms);
    EXPECT_EQ(log.count(), 0u) << "a change inside .git asked for a snapshot";

    fs::create_directories(dir / "new" / "deeper");
    std::this_thread::sleep_for(200ms);
    auto const edited = std::chrono::steady_clock::now();
    write_text(dir / "new" / "deeper" / "notes.txt", "edited");
    std::this_thread::sleep_for(5s);

    std::lock_guard lock(log.mutex);
    ASSERT_EQ(log.taken.size(), 1u);
    EXPECT_EQ(log.taken[0].first, dir.path());
    auto const delay = log.taken[0].second - edited;
    EXPECT_GE(delay, 2900ms);
    EXPECT_LE(delay, 4500ms);
}

// A folder no watch covers is named once, and the workspace is then snapshotted periodically.
TEST(WorkspaceWatcher, an_unwatched_folder_is_named_once_and_rescanned_periodically) {
    TempDir dir;
    std::vector<fs::path> posted;
    std::vector<fs::path> rescanned;
    auto const handler = workspace_event_handler(
        dir.path(), [&](fs::path const& folder) { posted.push_back(folder); },
        [&](fs::path const& folder) { rescanned.push_back(folder); });
    platform::FileEvent const unwatched{
        platform::FileEventKind::Unwatched, {dir / "data"}, "No space left on device (os error 28)"};

    ::testing::internal::CaptureStderr();
    handler(unwatched);
    handler(unwatched);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "workspace watcher: could not watch " + (dir / "data").string() +
                  ": No space left on device (os error 28); it is snapshotted every 60 s\n");
    EXPECT_TRUE(posted.empty()) << "an unwatched folder is no change";
    EXPECT_EQ(rescanned, (std::vector<fs::path>{dir.path(), dir.path()}));

    SnapshotLog log;
    SnapshotThread thread(log.recorder());
    thread.rescan_every(dir.path(), 200ms);
    thread.rescan_every(dir.path(), 1h);
    auto const deadline = std::chrono::steady_clock::now() + 20s;
    while (log.count() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_GE(log.count(), 3u) << "no periodic snapshots";
}

// The process's watcher and snapshot thread with the real git.
TEST(WorkspaceWatcher, a_missing_folder_is_reported_and_the_previous_workspace_stays_watched) {
    TempDir dir;
    watch_workspace(dir.path());
    ::testing::internal::CaptureStderr();
    watch_workspace(dir.path() / "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the same folder made a new watcher";

    ::testing::internal::CaptureStderr();
    watch_workspace(dir / "missing");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "workspace watcher: could not watch " +
                                                            (dir / "missing").string() +
                                                            ": No such file or directory (os error 2)\n");

    write_text(dir / "notes.txt", "n");
    auto const deadline = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(dir / ".git" / ".veyra-snapshots") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(fs::exists(dir / ".git" / ".veyra-snapshots"))
        << "the previous workspace was not snapshotted";
    std::this_thread::sleep_for(1s);
    stop_workspace_watcher();
}

TEST(WorkspaceWatcher, the_home_folder_ends_watching) {
    TempDir home;
    TempDir dir;
    EnvOverride const set_home("HOME", home.path().string());
    watch_workspace(dir.path());
    watch_workspace(home.path());

    write_text(dir / "notes.txt", "n");
    write_text(home / "notes.txt", "n");
    std::this_thread::sleep_for(4500ms);

    EXPECT_FALSE(fs::exists(dir / ".git"));
    EXPECT_FALSE(fs::exists(home / ".git"));
}

} // namespace
} // namespace tamsu
