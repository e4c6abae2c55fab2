/*
 * Checks that ensure_runtime_dir yields the runtime folder below the application folder with mode
 * 0700, or an error when it cannot be made. The tests work on real folders inside a temporary one.
 * Besides the final mode, one test watches the parent folder through inotify to see how the mode
 * came about.
 */
#include "core/environment/runtime_paths.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Keeps the permission and special bits and cuts off the file type, so the result compares
// directly with 0700.
mode_t mode_of(fs::path const& folder) {
    struct stat info {};
    EXPECT_EQ(::stat(folder.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(RuntimePaths, the_runtime_folder_is_made_private_whether_new_or_old) {
    TempDir dir;
    auto const fresh = new_app_env(dir / "new/app", {}, std::nullopt, "1.0.0");
    EXPECT_EQ(ensure_runtime_dir(*fresh), dir / "new/app/runtime");
    EXPECT_EQ(mode_of(dir / "new/app/runtime"), 0700);

    auto const old = new_app_env(dir / "old/app", {}, std::nullopt, "1.0.0");
    fs::create_directories(dir / "old/app/runtime");
    // Sets the wide mode explicitly, since the mode of a newly created folder depends on the
    // umask.
    fs::permissions(dir / "old/app/runtime", fs::perms(0755));
    EXPECT_EQ(ensure_runtime_dir(*old), dir / "old/app/runtime");
    EXPECT_EQ(mode_of(dir / "old/app/runtime"), 0700);
}

// The folder is never open to others, not even between its creation and a later change of mode:
// the watch on its parent sees it created and its mode never changed.
TEST(RuntimePaths, a_new_runtime_folder_is_private_from_its_creation) {
    TempDir dir;
    // The parent must exist before the call, as a watch cannot be placed on a missing folder.
    fs::create_directories(dir / "app");
    // Non-blocking, so that the read loop below ends once the queue is empty instead of waiting
    // for more events.
    int const watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (dir / "app").c_str(), IN_CREATE | IN_ATTRIB), 0);

    EXPECT_TRUE(ensure_runtime_dir(*new_app_env(dir / "app", {}, std::nullopt, "1.0.0")));

    std::vector<std::uint32_t> events;
    // The bytes are read as inotify_event, so the buffer needs that type's alignment.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char const* at = buffer; at < buffer + got;) {
            auto const* event = reinterpret_cast<inotify_event const*>(at);
            // The mask also carries a flag for folders, which is cut off so that the comparison
            // sees just creation and mode change.
            if (event->len > 0 && std::string_view(event->name) == "runtime")
                events.push_back(event->mask & (IN_CREATE | IN_ATTRIB));
            // Records vary in size: the name follows the fixed part and takes len bytes, padding
            // included.
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    // A chmod after mkdir would add an IN_ATTRIB event here, even though the final mode would be
    // the same.
    EXPECT_EQ(events, std::vector<std::uint32_t>{IN_CREATE});
    EXPECT_EQ(mode_of(dir / "app/runtime"), 0700);
}

TEST(RuntimePaths, a_runtime_folder_that_cannot_be_made_is_an_error) {
    TempDir dir;
    // A plain file in the place of the parent folder makes creation fail with ENOTDIR, which is 20
    // on Linux.
    testing::write_text(dir / "app", "a file where the folder belongs");
    auto const env = new_app_env(dir / "app", {}, std::nullopt, "1.0.0");
    auto const made = ensure_runtime_dir(*env);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().text(), "Not a directory (os error 20)");
}

} // namespace
} // namespace tamsu
