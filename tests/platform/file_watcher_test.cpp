/*
 * Runs a real FileWatcher on temporary folders and checks which events come out. The watcher's
 * handler appends to an EventLog under its mutex, and the test thread blocks in saw() until the
 * wanted pair of kind and path is there. Entries stay in the log, so a test can also look through
 * the whole list at the end.
 */
#include "tamsu/platform/file_watcher.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace tamsu::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tamsu::testing::TempDir;
using tamsu::testing::write_text;

// Collects the paths the watcher reports, and waits for one.
struct EventLog {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<FileEventKind, fs::path>> events;

    FileEventHandler handler() {
        // The lambda holds a bare pointer to this log, so the log must outlive the watcher; the
        // tests declare it first for that reason.
        return [this](Result<FileEvent> const& event) {
            if (!event)
                return;
            std::lock_guard lock(mutex);
            // One event may name several paths; each gets its own entry, so saw() can compare
            // single pairs.
            for (auto const& path : event->paths)
                events.emplace_back(event->kind, path);
            arrived.notify_all();
        };
    }
    bool saw(FileEventKind kind, fs::path const& path) {
        std::unique_lock lock(mutex);
        // The list is checked before the first wait, so an event that came earlier counts too.
        // After 5 seconds without a match the result is false.
        return arrived.wait_for(lock, 5s, [&] {
            return std::find(events.begin(), events.end(), std::pair{kind, path}) != events.end();
        });
    }
};

TEST(FileWatcher, reports_changes_below_the_folder_also_in_folders_made_or_moved_in_later) {
    TempDir dir;
    TempDir outside;
    fs::create_directories(dir / "old");
    // Filled before the watch begins, so that the nested file later comes in through a single
    // rename of its top folder.
    write_text(outside / "tree" / "inner" / "data.txt", "d");
    EventLog log;
    auto watcher = FileWatcher::create(log.handler());
    ASSERT_TRUE(watcher) << watcher.error().text();
    ASSERT_TRUE((*watcher)->watch_recursive(dir.path()));

    write_text(dir / "old" / "a.txt", "a");
    EXPECT_TRUE(log.saw(FileEventKind::Create, dir / "old" / "a.txt"));
    fs::remove(dir / "old" / "a.txt");
    EXPECT_TRUE(log.saw(FileEventKind::Remove, dir / "old" / "a.txt"));

    fs::create_directories(dir / "new");
    EXPECT_TRUE(log.saw(FileEventKind::Create, dir / "new"));
    write_text(dir / "new" / "b.txt", "b");
    EXPECT_TRUE(log.saw(FileEventKind::Create, dir / "new" / "b.txt"));

    fs::rename(outside / "tree", dir / "tree");
    // A folder moved in is expected as Modify, unlike one made in place, which is expected as
    // Create.
    EXPECT_TRUE(log.saw(FileEventKind::Modify, dir / "tree"));
    write_text(dir / "tree" / "inner" / "data.txt", "changed");
    EXPECT_TRUE(log.saw(FileEventKind::Modify, dir / "tree" / "inner" / "data.txt"));
}

TEST(FileWatcher, a_missing_folder_cannot_be_watched) {
    TempDir dir;
    auto watcher = FileWatcher::create([](Result<FileEvent> const&) {});
    ASSERT_TRUE(watcher);
    auto watching = (*watcher)->watch_recursive(dir / "missing");
    ASSERT_FALSE(watching);
    EXPECT_EQ(watching.error().text(), "No such file or directory (os error 2)");
}

// At the limit of watches a folder is named once, with the reason, and nothing below it is tried.
TEST(FileWatcher, folders_beyond_the_limit_of_watches_are_reported_unwatched) {
    TempDir dir;
    fs::create_directories(dir / "a" / "inner");
    EventLog log;
    // With a limit of 2, the root and "a" take both watches; "a/inner" is then refused at the
    // start and "b" when it is made.
    auto watcher = FileWatcher::create(log.handler(), 2);
    ASSERT_TRUE(watcher) << watcher.error().text();
    ASSERT_TRUE((*watcher)->watch_recursive(dir.path()));

    fs::create_directories(dir / "b");
    EXPECT_TRUE(log.saw(FileEventKind::Create, dir / "b"));
    EXPECT_TRUE(log.saw(FileEventKind::Unwatched, dir / "b"));
    // The handler may still append while the list is read, so the lock is held to the end of the
    // test.
    std::lock_guard lock(log.mutex);
    std::vector<fs::path> unwatched;
    for (auto const& [kind, path] : log.events) {
        if (kind == FileEventKind::Unwatched)
            unwatched.push_back(path);
    }
    EXPECT_EQ(unwatched, (std::vector<fs::path>{dir / "a" / "inner", dir / "b"}));
}

} // namespace
} // namespace tamsu::platform
