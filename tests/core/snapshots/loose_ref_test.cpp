/*
 * Checks moving a ref by writing its file directly, with git as the judge. Two tests build
 * repositories whose ref names one commit while a child commit waits as a bare object, then ask
 * for the move to that child. One expects the file to change and git to agree; the other sets up
 * states where the answer must be false and the refs must stay as they were. The last test goes
 * through whole snapshots and reads the ref's log.
 */
#include "core/snapshots/git_snapshot.h"
#include "core/snapshots/loose_ref.h"
#include "tests/core/snapshots/git_test_helpers.h"
#include "tests/support/temp_dir.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

constexpr char const* ref = "refs/veyra/snapshots/main";

struct Repository {
    TempDir dir;
    std::string first;
    std::string second;

    // Makes both commits from the empty tree with plumbing commands, so neither HEAD's branch nor
    // a workspace file is involved. Only `first` gets a ref; `second` exists as an object alone
    // until a test moves the ref to it.
    Repository() {
        git(dir.path(), {"init", "-q"});
        auto const tree = git(dir.path(), {"write-tree"});
        first = git(dir.path(), {"commit-tree", tree, "-m", "first"});
        second = git(dir.path(), {"commit-tree", tree, "-p", first, "-m", "second"});
        git(dir.path(), {"update-ref", ref, first});
    }
    fs::path git_folder() const { return dir / ".git"; }
    std::string named() const { return git(dir.path(), {"rev-parse", ref}); }
};

TEST(LooseRef, moves_the_refs_file_as_git_reads_it_and_keeps_its_permission_bits) {
    Repository repository;
    auto const file = repository.git_folder() / ref;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ASSERT_TRUE(move_loose_ref(repository.dir.path(), ref, repository.second));

    EXPECT_EQ(repository.named(), repository.second);
    EXPECT_EQ(read_text(file), repository.second + "\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Git takes this name as its own lock on the ref, so a file left behind would block later
    // updates.
    EXPECT_FALSE(fs::exists(file.string() + ".lock"));
    EXPECT_EQ(loose_ref_commit(repository.dir.path(), ref), repository.second);
}

TEST(LooseRef, leaves_to_git_what_the_file_alone_does_not_say) {
    struct Case {
        char const* what;
        std::function<void(Repository&)> make;
    };
    Case const cases[] = {
        {"no file yet", [](Repository& r) { fs::remove(r.git_folder() / ref); }},
        {"kept in the packed refs only",
         [](Repository& r) {
             // Packing deletes the loose file, but git still resolves the ref, unlike the case
             // above, where the ref is gone.
             git(r.dir.path(), {"pack-refs", "--all"});
         }},
        {"a log kept for the ref",
         [](Repository& r) {
             fs::create_directories(r.git_folder() / "logs/refs/veyra/snapshots");
             // Git appends to a log that exists even when no setting asks for one, so a bare file
             // write would lose an entry.
             write_text(r.git_folder() / "logs" / ref, "");
         }},
        {"locked", [](Repository& r) { write_text(r.git_folder() / (std::string(ref) + ".lock"), ""); }},
        {"a ref table", [](Repository& r) { fs::create_directories(r.git_folder() / "reftable"); }},
        {"a link on the way",
         [](Repository& r) {
             fs::rename(r.git_folder() / "refs/veyra", r.dir / "elsewhere");
             fs::create_directory_symlink(r.dir / "elsewhere", r.git_folder() / "refs/veyra");
         }},
        {"the ref's file a link",
         [](Repository& r) {
             fs::rename(r.git_folder() / ref, r.dir / "target");
             fs::create_symlink(r.dir / "target", r.git_folder() / ref);
         }},
        {"not a commit id", [](Repository& r) { r.second = "HEAD"; }},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.what);
        Repository repository;
        each.make(repository);
        // Read after the case is set up, so only what the move does can make a difference.
        auto const before = git(repository.dir.path(), {"for-each-ref", "--format=%(refname) %(objectname)"});

        EXPECT_FALSE(move_loose_ref(repository.dir.path(), ref, repository.second));

        EXPECT_EQ(git(repository.dir.path(), {"for-each-ref", "--format=%(refname) %(objectname)"}), before);
        // Git reads through links, so the bytes behind them are compared directly too.
        if (fs::exists(repository.dir / "elsewhere")) {
            EXPECT_EQ(read_text(repository.dir / "elsewhere/snapshots/main"), repository.first + "\n");
        }
        if (fs::exists(repository.dir / "target")) {
            EXPECT_EQ(read_text(repository.dir / "target"), repository.first + "\n");
        }
    }
}

TEST(LooseRef, snapshots_of_a_repository_that_logs_every_ref_leave_each_move_in_the_log) {
    TempDir dir;
    git(dir.path(), {"init", "-q"});
    git(dir.path(), {"config", "core.logAllRefUpdates", "always"});
    auto const snapshots = snapshot_ref(git(dir.path(), {"symbolic-ref", "--short", "HEAD"}));
    for (char const* content : {"a", "b", "c"}) {
        write_text(dir / "notes.txt", content);
        // False stands for an error as well as for nothing to commit; the new content of each
        // round makes a commit due.
        ASSERT_TRUE(snapshot_workspace(dir.path(), content).value_or(false));
    }

    EXPECT_EQ(git(dir.path(), {"reflog", "show", "--format=%s", snapshots}), "c\nb\na");
}

} // namespace
} // namespace tamsu
