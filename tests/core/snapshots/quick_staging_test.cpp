/*
 * Checks that a snapshot which stages only what changed ends at the same tree as adding everything
 * anew. Each case takes a first snapshot, changes the workspace, takes a second one under git's
 * trace and compares its tree with one built in a separate index. The trace then tells whether the
 * quick way was used or a full add was needed.
 */
#include "core/snapshots/git_snapshot.h"
#include "tests/core/snapshots/git_test_helpers.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::EnvOverride;
using testing::git;
using testing::read_text;
using testing::TempDir;
using testing::write_text;
using namespace std::string_view_literals;

// The tree that a full "add" of the workspace into a fresh index gives.
std::string tree_of_a_full_add(TempDir const& dir, fs::path const& scratch) {
    // Both git calls below must use this index, so the override lives until the return. It lies in
    // the scratch folder, outside the workspace, or the add would pick it up.
    EnvOverride const index("GIT_INDEX_FILE", (scratch / "fresh-index").string());
    git(dir.path(), {"add", "-A", "--", "."});
    return git(dir.path(), {"write-tree"});
}

TEST(SnapshotWorkspace, a_snapshot_after_changes_holds_what_a_full_add_gives) {
    struct Case {
        char const* name;
        std::function<void(TempDir const&)> change;
        bool staged_by_changes_alone;
    };
    // In the first case "alpha" becomes "ALPHA" at six bytes with the newline, so the size alone
    // cannot give the change away.
    Case const cases[] = {
        {"modified, same size", [](TempDir const& dir) { write_text(dir / "a.txt", "ALPHA\n"); }, true},
        {"added, in a known folder and a new one",
         [](TempDir const& dir) {
             write_text(dir / "data" / "new.txt", "new");
             write_text(dir / "fresh" / "deep" / "f.txt", "f");
         },
         true},
        {"deleted, a file and a whole folder",
         [](TempDir const& dir) {
             fs::remove(dir / "b.txt");
             fs::remove_all(dir / "old");
         },
         true},
        {"renamed",
         [](TempDir const& dir) { fs::rename(dir / "data" / "c.txt", dir / "data" / "moved.txt"); }, true},
        {"ignored files beside a change",
         [](TempDir const& dir) {
             write_text(dir / "x.log", "log");
             write_text(dir / "data" / "y.log", "log");
             write_text(dir / "build" / "out.txt", "out");
             write_text(dir / "a.txt", "changed\n");
         },
         true},
        {"a damaged index",
         [](TempDir const& dir) {
             // The `sv` suffix keeps the NULs inside the text; as a plain C string it would end
             // after DIRC.
             write_text(dir / ".git" / "veyra-index", "DIRC\0\0\0\2garbage that no git wrote"sv);
             write_text(dir / "a.txt", "changed\n");
         },
         false},
    };
    for (auto const& one : cases) {
        SCOPED_TRACE(one.name);
        TempDir dir;
        TempDir scratch;
        write_text(dir / ".gitignore", "*.log\nbuild/\n");
        write_text(dir / "a.txt", "alpha\n");
        write_text(dir / "b.txt", "beta\n");
        write_text(dir / "data" / "c.txt", "c");
        write_text(dir / "data" / "d.txt", "d");
        write_text(dir / "old" / "e.txt", "e");
        // No `git init` comes before this: the later git calls and the damaged index rely on the
        // repository that this first snapshot leaves.
        ASSERT_TRUE(snapshot_workspace(dir.path(), "first").value_or(false));
        one.change(dir);

        Result<bool> committed = false;
        {
            // The block ends the trace before the full add used for comparison, whose own "add -A"
            // would otherwise land in the same file.
            EnvOverride const trace("GIT_TRACE", (scratch / "trace").string());
            committed = snapshot_workspace(dir.path(), "change");
        }

        ASSERT_TRUE(committed) << committed.error().text();
        EXPECT_TRUE(*committed);
        auto const ref = "refs/veyra/snapshots/" + git(dir.path(), {"symbolic-ref", "--short", "HEAD"});
        // Equal tree ids mean equal names, modes and contents, so one comparison covers the whole
        // workspace.
        EXPECT_EQ(git(dir.path(), {"rev-parse", ref + "^{tree}"}), tree_of_a_full_add(dir, scratch.path()));
        auto const trace = read_text(scratch / "trace");
        // Checked both ways: the quick cases must not run a full add, and the damaged index must
        // lead to one.
        EXPECT_EQ(trace.find(" add -A") == std::string::npos, one.staged_by_changes_alone) << trace;
        // Nothing changed since: the next snapshot finds nothing to commit.
        auto const again = snapshot_workspace(dir.path(), "again");
        ASSERT_TRUE(again) << again.error().text();
        EXPECT_FALSE(*again);
    }
}

} // namespace
} // namespace tamsu
