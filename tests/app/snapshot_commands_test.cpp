/*
 * Checks workspace snapshots made in two ways: on request by the commit_workspace_snapshot
 * command, and unasked by the watch that start-up places on the active workspace. Both tests write
 * a file there and then read the result with git itself. Snapshots live under their own ref, named
 * after the current branch.
 */
#include "core/workspace/locations.h"
#include "tests/core/snapshots/git_test_helpers.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"

#include <chrono>
#include <gtest/gtest.h>
#include <tamsu/platform/process.h>
#include <thread>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;
using testing::EnvOverride;
using testing::write_text;

std::string answer_text(Result<Json> const& answer) {
    return answer ? to_compact_json(*answer) : answer.error().text();
}

TEST(CommitWorkspaceSnapshot, answers_whether_the_active_workspace_got_a_commit) {
    CommandHarness harness;
    auto const workspace = MUST(active_workspace_dir(*env_state(harness.app())));
    write_text(workspace / "notes.txt", "n");

    EXPECT_EQ(answer_text(harness.call("commit_workspace_snapshot", {{"message", "Checkpoint: \"a\" & b"}})),
              "true");
    // Nothing has changed since the first commit, so the answer is false and not an error.
    EXPECT_EQ(answer_text(harness.call("commit_workspace_snapshot", {{"message", "again"}})), "false");
    // On a branch called main this gives refs/veyra/snapshots/main.
    auto const ref = "refs/veyra/snapshots/" + testing::git(workspace, {"symbolic-ref", "--short", "HEAD"});
    EXPECT_EQ(testing::git(workspace, {"log", "-1", "--format=%B", ref}), "Checkpoint: \"a\" & b");

    // PATH now names a folder without git, so the command fails although the repository already
    // exists.
    EnvOverride const no_git("PATH", (harness.root() / "empty").string());
    EXPECT_EQ(answer_text(harness.call("commit_workspace_snapshot", {{"message", "m"}})),
              "git is not available");
}

// Start-up watches the active workspace: a change there is committed by the snapshot thread.
TEST(SetupHook, watches_the_active_workspace_for_snapshots) {
    CommandHarness harness;
    auto const workspace = MUST(active_workspace_dir(*env_state(harness.app())));

    write_text(workspace / "results" / "table.csv", "a,b\n");

    // The snapshot thread commits in its own time: wait for its repository, then for the commit.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Both waits share one deadline of 30 seconds. The loops do not fail by themselves when it
    // passes; the checks after them do.
    while (!fs::exists(workspace / ".git" / ".veyra-snapshots") &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // HEAD can be read only once the repository exists, hence the wait before this line.
    auto const ref = "refs/veyra/snapshots/" + testing::git(workspace, {"symbolic-ref", "--short", "HEAD"});
    // Reads the file as committed under the ref. Until the commit is there git show fails, which
    // counts as not yet.
    auto const committed = [&] {
        platform::ProcessOptions show;
        show.program = "git";
        show.working_dir = workspace;
        show.arguments = {"show", ref + ":results/table.csv"};
        auto const ran = platform::run_captured(show, std::chrono::seconds(60));
        return ran && ran->status.success() && ran->stdout_text == "a,b\n";
    };
    while (!committed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The fixed message shows that the watch made this commit, since no command was called.
    EXPECT_EQ(testing::git(workspace, {"log", "-1", "--format=%B", ref}), "Snapshot workspace changes");
}

} // namespace
} // namespace tamsu
