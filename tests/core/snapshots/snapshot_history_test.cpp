// The snapshot history over time: a damaged ref never starts a new root without a word, and the
// repository stays packed however many snapshots it takes.
#include "core/snapshots/git_snapshot.h"
#include "core/snapshots/repository_upkeep.h"
#include "core/snapshots/snapshot_log.h"
#include "core/snapshots/snapshot_thread.h"
#include "tests/core/snapshots/git_test_helpers.h"
#include "tests/support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::git;
using ::testing::HasSubstr;
using testing::read_text;
using ::testing::StartsWith;
using testing::TempDir;
using testing::write_text;

// Fixed to main, which holds because `History` names that branch when it creates the repository.
std::string const ref = "refs/veyra/snapshots/main";
// Well formed as an object id, so only looking for the object shows that the ref is damaged.
std::string const missing = "1111111111111111111111111111111111111111";

// Two commits on the snapshot ref of main, the older one made by git alone and the newer one by
// `snapshot_workspace` in this process or by git alone; then a change for a third.
struct History {
    TempDir dir;
    std::string first;
    std::string second;

    explicit History(bool logged, bool written_here) {
        git(dir.path(), {"init", "-q", "-b", "main"});
        // Set before the first commit, so the log covers each move of the ref from the start.
        if (logged)
            git(dir.path(), {"config", "core.logAllRefUpdates", "always"});
        write_text(dir / "a.txt", "1\n");
        first = commit_by_hand("one");
        write_text(dir / "a.txt", "2\n");
        // This choice decides whether this process has itself written the newest commit and can
        // fall back on it later.
        if (written_here) {
            EXPECT_TRUE(snapshot_workspace(dir.path(), "two").value_or(false));
            second = git(dir.path(), {"rev-parse", ref});
        } else {
            second = commit_by_hand("two", first);
        }
        write_text(dir / "a.txt", "3\n");
    }

    // Works through the user's index and plain git commands, so `snapshot_workspace` has no part
    // in it. Without a parent the commit becomes a root.
    std::string commit_by_hand(std::string const& message, std::string const& parent = {}) {
        git(dir.path(), {"add", "-A"});
        auto const tree = git(dir.path(), {"write-tree"});
        std::vector<std::string> arguments{"commit-tree", tree, "-m", message};
        if (!parent.empty())
            arguments.insert(arguments.end(), {"-p", parent});
        auto const commit = git(dir.path(), arguments);
        git(dir.path(), {"update-ref", ref, commit});
        return commit;
    }

    // Git keeps a loose object in a folder named by the first two digits of its id, in a file
    // named by the rest. This does not find objects that have been packed.
    fs::path object_file(std::string const& id) const {
        return dir / ".git/objects" / id.substr(0, 2) / id.substr(2);
    }
};

// Each case builds a history, damages its ref or the commit it names, and takes a third snapshot.
// Either the snapshot continues from an older commit and says so on standard error, or it fails
// and leaves the ref alone. In both outcomes the debug log gets exactly one line.
TEST(SnapshotHistory, a_damaged_ref_goes_on_from_its_last_readable_commit_or_is_refused_and_kept) {
    struct Case {
        char const* what;
        bool logged;
        bool written_here;
        std::function<void(History&)> damage;
        bool goes_on;
        // Text that must appear in the debug line and also in the warning or the error, whichever
        // the case leads to.
        std::string said;
    };
    auto const point_at_missing = [](History& history) {
        write_text(history.dir / ".git" / ref, missing + "\n");
    };
    auto const empty_the_newest = [](History& history) {
        // Git writes its objects read-only, so the permission has to be added before the file can
        // be emptied.
        fs::permissions(history.object_file(history.second), fs::perms::owner_write, fs::perm_options::add);
        write_text(history.object_file(history.second), "");
    };
    Case const cases[] = {
        {"its newest commit emptied, its log kept", true, false, empty_the_newest, true, "its log"},
        {"a missing object, the newest snapshot written by this process", false, true, point_at_missing, true,
         "the last snapshot written"},
        {"a missing object and no log", false, false, point_at_missing, false,
         "names " + missing + ", which is no commit that can be read"},
        {"text that is no object id", false, false,
         [](History& history) { write_text(history.dir / ".git" / ref, "garbage\n"); }, false,
         "cannot be read"},
        {"a packed entry naming a missing object", false, false,
         [](History& history) {
             // Packing first removes the loose file, so the edited line in packed-refs is what git
             // reads. Both ids have the same length, which keeps the file's layout intact.
             git(history.dir.path(), {"pack-refs", "--all"});
             auto packed = read_text(history.dir / ".git/packed-refs");
             packed.replace(packed.find(history.second), history.second.size(), missing);
             write_text(history.dir / ".git/packed-refs", packed);
         },
         false, "which is no commit that can be read"},
    };
    std::vector<std::string> logged;
    set_snapshot_debug_log([&logged](std::string_view line) { logged.emplace_back(line); });
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before the history is built: a snapshot taken on the undamaged ref while
        // building it must log nothing, or the count below would be two.
        logged.clear();
        History history(c.logged, c.written_here);
        c.damage(history);
        // Taken after the damage, to compare later. The packed case has no loose file, for which
        // the empty text stands.
        auto const ref_file =
            fs::exists(history.dir / ".git" / ref) ? read_text(history.dir / ".git" / ref) : "";

        ::testing::internal::CaptureStderr();
        auto const answer = snapshot_workspace(history.dir.path(), "three");
        auto const said = ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(logged.size(), 1u) << "the debug log does not say what became of the damaged ref";
        EXPECT_THAT(logged[0], StartsWith("[snapshots] the snapshot ref " + ref + " of "));
        EXPECT_THAT(logged[0], HasSubstr(c.said));

        if (c.goes_on) {
            ASSERT_TRUE(answer) << answer.error().text();
            EXPECT_TRUE(*answer);
            // With a log, the newest commit was emptied and the last readable one is `first`.
            // Without one, only the ref was damaged, so the commit written by this process,
            // `second`, is still good.
            auto const expected_parent = c.logged ? history.first : history.second;
            EXPECT_EQ(git(history.dir.path(), {"rev-parse", ref + "^"}), expected_parent);
            // The workspace change must be in the new commit as well; a right parent alone would
            // not show that.
            EXPECT_EQ(git(history.dir.path(), {"show", ref + ":a.txt"}), "3");
            EXPECT_THAT(said, HasSubstr("workspace snapshot: the snapshot ref " + ref));
            EXPECT_THAT(said, HasSubstr("the snapshot goes on from " + expected_parent));
            EXPECT_THAT(said, HasSubstr(c.said));
            EXPECT_THAT(logged[0], HasSubstr("the snapshot goes on from " + expected_parent));
        } else {
            ASSERT_FALSE(answer) << "a new root was started";
            EXPECT_THAT(answer.error().text(), HasSubstr("the snapshot ref " + ref + " "));
            EXPECT_THAT(answer.error().text(), HasSubstr(c.said));
            EXPECT_THAT(logged[0], HasSubstr("no snapshot is taken"));
            // A refusal must leave the damaged file byte for byte, and must not create a loose
            // file where only a packed entry existed.
            EXPECT_EQ(fs::exists(history.dir / ".git" / ref) ? read_text(history.dir / ".git" / ref) : "",
                      ref_file)
                << "the damaged ref was changed";
        }
    }
    // The callback writes into the local `logged`, which ends with this test, so an empty one
    // takes its place.
    set_snapshot_debug_log({});
}

// Counts the entries of the folders with two-character names, where loose objects live. Others,
// such as "pack" and "info", are passed over by the length of their names.
std::size_t loose_objects(fs::path const& workspace) {
    std::size_t count = 0;
    for (auto const& folder : fs::directory_iterator(workspace / ".git/objects")) {
        auto const name = folder.path().filename().string();
        if (name.size() == 2 && folder.is_directory())
            count += static_cast<std::size_t>(
                std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()));
    }
    return count;
}

// Snapshots of many changed files, each round tidied as the snapshot thread does when idle: the
// loose objects stay below git's own threshold instead of growing by thousands a round.
TEST(SnapshotHistory, fifty_rounds_of_two_thousand_changed_files_end_packed) {
    TempDir dir;
    constexpr int rounds = 50;
    constexpr int files = 2000;
    for (int round = 0; round < rounds; ++round) {
        // The text holds both the round and the file number, so each round adds 2,000 new blobs,
        // spread over 20 folders. Fifty rounds make 100,000 of them, and without packing the bound
        // below could not hold.
        for (int file = 0; file < files; ++file)
            write_text(dir / ("data" + std::to_string(file % 20)) / (std::to_string(file) + ".txt"),
                       std::to_string(round) + " " + std::to_string(file) + "\n");
        auto const committed = snapshot_workspace(dir.path(), "round");
        // Checks for an error and for an empty snapshot together, since a round that commits
        // nothing would spoil the count of commits at the end.
        ASSERT_TRUE(committed && *committed) << round;
        auto const tidied = tidy_snapshot_repository(dir.path());
        ASSERT_TRUE(tidied) << tidied.error().text();
    }
    EXPECT_LT(loose_objects(dir.path()), 20'000u) << "git's own threshold is 6,700";
    // One commit for each round must still be reachable: tidying may repack the history but not
    // shorten it.
    EXPECT_EQ(
        git(dir.path(), {"rev-list", "--count",
                         "refs/veyra/snapshots/" + git(dir.path(), {"symbolic-ref", "--short", "HEAD"})}),
        std::to_string(rounds));
    git(dir.path(), {"fsck", "--no-progress"});
}

// What a killed git leaves: its old temporary files and the locks of the snapshot refs go; fresh
// ones, which a git at work may hold, and the user's index lock stay.
TEST(SnapshotHistory, the_tidy_sweeps_old_leftovers_of_killed_gits_and_nothing_else) {
    TempDir dir;
    write_text(dir / "a.txt", "a");
    // Gives the tidy a real repository, with a snapshot in it, to work on.
    ASSERT_TRUE(snapshot_workspace(dir.path(), "m").value_or(false));
    fs::path const git_folder = dir / ".git";
    struct Leftover {
        fs::path path;
        bool old;
        bool swept;
    };
    // Three things must agree for a file to go: its age, its name and its place. The fresh object
    // fails on age. The name "packed-refs.lock.fresh" does not end as a lock does. The locks of
    // the index and of refs/heads are old enough but belong to the user's own work.
    Leftover const leftovers[] = {
        {git_folder / "objects/ab/tmp_obj_x1", true, true},
        {git_folder / "objects/pack/tmp_pack_x2", true, true},
        {git_folder / "objects/tmp_obj_x3", true, true},
        {git_folder / "refs/veyra/snapshots/main.lock", true, true},
        {git_folder / "packed-refs.lock", true, true},
        {git_folder / "objects/ab/tmp_obj_fresh", false, false},
        {git_folder / "packed-refs.lock.fresh", true, false},
        {git_folder / "index.lock", true, false},
        {git_folder / "refs/heads/main.lock", true, false},
    };
    for (auto const& leftover : leftovers) {
        write_text(leftover.path, "x");
        // Set one minute past the age limit, so that coarse file times do not put the file on the
        // wrong side of it.
        if (leftover.old)
            fs::last_write_time(leftover.path, fs::file_time_type::clock::now() - git_leftover_age - 1min);
    }

    ASSERT_TRUE(tidy_snapshot_repository(dir.path()));

    for (auto const& leftover : leftovers)
        EXPECT_EQ(fs::exists(leftover.path), !leftover.swept) << leftover.path;
}

// The thread tidies a folder once no snapshot is pending, and never while one runs.
TEST(SnapshotHistory, the_snapshot_thread_tidies_at_idle_what_it_committed) {
    // Guards `tidied`, which the thread's callback fills while the test reads it.
    std::mutex mutex;
    std::vector<fs::path> tidied;
    std::atomic<bool> snapshotting = false;
    std::atomic<bool> overlapped = false;
    // Declared after the state its callbacks refer to, so it is destroyed before that state. The
    // callbacks touch no files, which is why the folders posted below need not exist.
    SnapshotThread thread(
        [&](fs::path const& folder, std::string_view) -> Result<bool> {
            snapshotting = true;
            // Gives other threads a chance to run while the flag is up, so that an overlapping
            // tidy is more likely to be seen.
            std::this_thread::yield();
            snapshotting = false;
            // Reports a commit for the one folder and nothing to commit for the other.
            return folder.filename() != "unchanged";
        },
        SnapshotThread::Clock::now,
        [&](fs::path const& folder) -> Result<void> {
            overlapped = overlapped || snapshotting;
            std::lock_guard lock(mutex);
            tidied.push_back(folder);
            return {};
        });
    thread.post("/w/changed");
    thread.post("/w/unchanged");
    auto const deadline = std::chrono::steady_clock::now() + 60s;
    // Waits for the first tidy, for at most 60 seconds. The inner block releases the mutex before
    // the sleep, or the callback could hardly get in to record its folder.
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mutex);
            if (!tidied.empty())
                break;
        }
        std::this_thread::sleep_for(20ms);
    }
    // Taken again because the thread is still running. Being declared later, this lock is released
    // before the thread is destroyed, so a callback waiting for it can finish.
    std::lock_guard lock(mutex);
    // The folder without a commit must not appear: tidying follows only from a snapshot that
    // changed something.
    EXPECT_EQ(tidied, (std::vector<fs::path>{"/w/changed"}));
    EXPECT_FALSE(overlapped);
}

} // namespace
} // namespace tamsu
