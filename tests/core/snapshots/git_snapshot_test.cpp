/*
 * Tests what snapshot_workspace leaves in a folder and in its repository, mostly by running real
 * git before and after it. A snapshot is a commit of the working files on a ref under
 * refs/veyra/snapshots named after the current branch, while the user's HEAD, branch and index
 * stay as they were. Its result has two levels: an error when git could not do the work, otherwise
 * true for a new commit and false for none. Later tests put fake gits at the head of PATH to bring
 * about failures and hangs, and check which temporary files and processes remain.
 */
#include "core/snapshots/git_runs.h"
#include "core/snapshots/git_snapshot.h"
#include "core/snapshots/managed_gitignore.h"
#include "core/snapshots/repository_upkeep.h"
#include "tamsu/platform/program_lookup.h"
#include "tests/core/snapshots/git_test_helpers.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::EnvOverride;
using testing::git;
using testing::git_or_failed;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Covers the first three snapshots of a folder without a repository: one that creates everything,
// one with nothing to record, and one that builds on the first.
TEST(SnapshotWorkspace, a_new_folder_gets_a_repository_marker_gitignore_and_a_first_commit_without_parent) {
    TempDir dir;
    write_text(dir / "notes.txt", "first\n");

    auto committed = snapshot_workspace(dir.path(), "Initialize workspace");

    ASSERT_TRUE(committed) << committed.error().text();
    EXPECT_TRUE(*committed);
    EXPECT_EQ(read_text(dir / ".git" / ".veyra-snapshots"), "1");
    EXPECT_EQ(read_text(dir / ".gitignore"), managed_gitignore);
    // The default branch name depends on git's configuration, so it is read back instead of
    // assumed. A name with a slash or a percent sign would need escaping here, as snapshot_ref
    // does it.
    auto const ref = "refs/veyra/snapshots/" + git(dir.path(), {"symbolic-ref", "--short", "HEAD"});
    EXPECT_EQ(git(dir.path(), {"ls-tree", "--name-only", ref}), ".gitignore\nnotes.txt");
    // The caret asks for the commit's parent, and the failure to resolve it shows that there is
    // none.
    EXPECT_EQ(git_or_failed(dir.path(), {"rev-parse", "--verify", "--quiet", ref + "^"}), "(failed)");
    // The snapshot carries its own author and committer, whatever identity the user has set for
    // git.
    EXPECT_EQ(git(dir.path(), {"log", "-1", "--format=%an <%ae>|%cn|%B", ref}),
              "Tamsu <snapshots@tamsu.invalid>|Tamsu|Initialize workspace");
    // The user's side of the repository stays empty: no commit on HEAD, nothing in its index.
    EXPECT_EQ(git_or_failed(dir.path(), {"rev-parse", "--verify", "--quiet", "HEAD"}), "(failed)");
    EXPECT_FALSE(fs::exists(dir / ".git" / "index"));

    auto const before = git(dir.path(), {"rev-parse", ref});
    // With the files unchanged the tree would equal the last snapshot's, so the answer is false
    // and the ref does not move.
    auto again = snapshot_workspace(dir.path(), "Snapshot workspace changes");
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_FALSE(*again);
    EXPECT_EQ(git(dir.path(), {"rev-parse", ref}), before);

    write_text(dir / "notes.txt", "second\n");
    // value_or(false) turns an error into false, so this one assertion demands both that git
    // worked and that a commit was made.
    ASSERT_TRUE(snapshot_workspace(dir.path(), "Snapshot workspace changes").value_or(false));
    EXPECT_EQ(git(dir.path(), {"rev-parse", ref + "^"}), before);
}

// The environment lockfiles of runs are part of the record, whatever the Python lines leave out.
TEST(SnapshotWorkspace, the_managed_gitignore_keeps_the_run_lockfiles_and_leaves_out_virtual_environments) {
    TempDir dir;
    // This folder is called env like the virtual environments below it, so the ignore rules have
    // to tell the two apart by where they lie.
    write_text(dir / ".veyra" / "env" / "0123456789abcdef.txt", "numpy==2.0\n");
    write_text(dir / "env" / "bin" / "python", "venv");
    write_text(dir / "sub" / "env" / "lib.py", "venv");
    write_text(dir / "ENV" / "x", "venv");

    ASSERT_TRUE(snapshot_workspace(dir.path(), "Initialize workspace").value_or(false));

    auto const ref = "refs/veyra/snapshots/" + git(dir.path(), {"symbolic-ref", "--short", "HEAD"});
    EXPECT_EQ(git(dir.path(), {"ls-tree", "-r", "--name-only", ref}),
              ".gitignore\n.veyra/env/0123456789abcdef.txt");
}

TEST(SnapshotWorkspace, keeps_a_gitignore_of_its_own_byte_for_byte) {
    TempDir dir;
    // The CRLF line ending and the missing final newline would both show up if the file were
    // rewritten or had lines added.
    write_text(dir / ".gitignore", "*.csv\r\nkeep");
    write_text(dir / "a.txt", "a");

    ASSERT_TRUE(snapshot_workspace(dir.path(), "Initialize project").value_or(false));

    EXPECT_EQ(read_text(dir / ".gitignore"), "*.csv\r\nkeep");
}

// The user's repository: HEAD, branch, index file and working tree are exactly as before.
TEST(SnapshotWorkspace, leaves_the_users_head_branch_and_index_alone_and_hangs_off_head) {
    TempDir dir;
    // The branch name holds both characters that the ref name has to escape.
    git(dir.path(), {"init", "-q", "-b", "feature/x%y"});
    write_text(dir / "a.txt", "a\n");
    git(dir.path(), {"add", "a.txt"});
    git(dir.path(), {"commit", "-q", "-m", "mine"});
    // The user's repository now has an unstaged edit and a staged new file, so losing either state
    // would change the status or the index bytes compared below.
    write_text(dir / "a.txt", "changed\n");
    write_text(dir / "staged.txt", "staged\n");
    git(dir.path(), {"add", "staged.txt"});
    auto const head = git(dir.path(), {"rev-parse", "HEAD"});
    auto const index_before = read_text(dir / ".git" / "index");
    auto const status_before = git(dir.path(), {"status", "--porcelain"});

    auto committed = snapshot_workspace(dir.path(), "Record run r1");

    ASSERT_TRUE(committed) << committed.error().text();
    EXPECT_TRUE(*committed);
    std::string const ref = "refs/veyra/snapshots/feature%2Fx%25y";
    // No snapshot exists yet on this branch, so the first one takes the user's HEAD commit as its
    // parent.
    EXPECT_EQ(git(dir.path(), {"rev-parse", ref + "^"}), head);
    // The content comes from the working tree: HEAD and the user's index both still hold "a" for
    // this file.
    EXPECT_EQ(git(dir.path(), {"show", ref + ":a.txt"}), "changed");
    EXPECT_EQ(git(dir.path(), {"symbolic-ref", "HEAD"}), "refs/heads/feature/x%y");
    EXPECT_EQ(git(dir.path(), {"rev-parse", "HEAD"}), head);
    EXPECT_EQ(read_text(dir / ".git" / "index"), index_before);
    EXPECT_EQ(git(dir.path(), {"status", "--porcelain"}), status_before);
    // An existing repository gets no marker and no managed .gitignore.
    EXPECT_FALSE(fs::exists(dir / ".git" / ".veyra-snapshots"));
    EXPECT_FALSE(fs::exists(dir / ".gitignore"));
}

TEST(SnapshotWorkspace, names_its_ref_after_the_branch_with_percent_and_slash_escaped) {
    struct Case {
        std::string_view branch;
        std::string_view ref;
    };
    // A slash becomes %2F and a percent sign %25. Escaping the percent sign keeps names apart: the
    // branch "a/b" gives "a%2Fb", so a branch really called "a%2Fb" must give "a%252Fb". Without
    // slashes the refs lie side by side, whereas git cannot keep a ref "feature" next to
    // "feature/x". An empty branch stands for a detached HEAD.
    Case const cases[] = {
        {"main", "refs/veyra/snapshots/main"},
        {"feature/x%y", "refs/veyra/snapshots/feature%2Fx%25y"},
        {"a%2Fb", "refs/veyra/snapshots/a%252Fb"},
        {"", "refs/veyra/snapshots/_detached"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(snapshot_ref(c.branch), c.ref) << c.branch;
}

// The snapshot ref follows the branch HEAD names, whatever other refs share its short name.
TEST(SnapshotWorkspace, a_tag_named_like_the_branch_leaves_the_ref_and_its_parent_alone) {
    TempDir dir;
    git(dir.path(), {"init", "-q", "-b", "main"});
    write_text(dir / "a.txt", "a\n");
    git(dir.path(), {"add", "a.txt"});
    git(dir.path(), {"commit", "-q", "-m", "tagged"});
    // The tag stays on the first commit while the branch moves on to the second. Git looks up the
    // bare name "main" among the tags before the branches, so a parent found by the short name
    // would be the wrong commit.
    git(dir.path(), {"tag", "main"});
    write_text(dir / "a.txt", "b\n");
    git(dir.path(), {"commit", "-q", "-am", "mine"});
    auto const head = git(dir.path(), {"rev-parse", "HEAD"});
    write_text(dir / "a.txt", "c\n");

    auto committed = snapshot_workspace(dir.path(), "m");

    ASSERT_TRUE(committed) << committed.error().text();
    EXPECT_EQ(git_or_failed(dir.path(), {"rev-parse", "refs/veyra/snapshots/main^"}), head);
    // Exactly one ref may exist. While the tag is there, git shortens the branch to "heads/main",
    // and a ref named after that would appear here under another name.
    EXPECT_EQ(git(dir.path(), {"for-each-ref", "--format=%(refname)", "refs/veyra/"}),
              "refs/veyra/snapshots/main");
}

// Whoever moves the snapshot ref between snapshots, and however git keeps it, the next snapshot
// follows the commit it names and compares with that commit's tree.
TEST(SnapshotWorkspace, a_moved_snapshot_ref_is_followed_and_compared_with_its_own_tree) {
    struct Case {
        char const* name;
        bool packed;
    };
    // A ref is kept either in its own file or, after packing, in the shared packed-refs file. Both
    // cases have to give the same result.
    for (auto const& [name, packed] :
         {Case{"in a file of its own", false}, Case{"packed with the others", true}}) {
        TempDir dir;
        git(dir.path(), {"init", "-q", "-b", "main"});
        std::string const ref = "refs/veyra/snapshots/main";
        write_text(dir / "a.txt", "1\n");
        ASSERT_TRUE(snapshot_workspace(dir.path(), "m").value_or(false)) << name;
        auto const first = git(dir.path(), {"rev-parse", ref});
        write_text(dir / "a.txt", "2\n");
        ASSERT_TRUE(snapshot_workspace(dir.path(), "m").value_or(false)) << name;
        // The working file still says 2, as in the second snapshot, but the ref now names the
        // first, whose file says 1. Comparing with the last tree written would find no change;
        // comparing with the ref's own tree finds one.
        git(dir.path(), {"update-ref", ref, first});
        if (packed)
            git(dir.path(), {"pack-refs", "--all"});

        auto committed = snapshot_workspace(dir.path(), "m");

        ASSERT_TRUE(committed) << committed.error().text();
        EXPECT_TRUE(*committed) << name;
        EXPECT_EQ(git(dir.path(), {"rev-parse", ref + "^"}), first) << name;
        EXPECT_EQ(git(dir.path(), {"show", ref + ":a.txt"}), "2") << name;
        // value_or(true) makes an error fail this check too, so it passes only when git worked and
        // found nothing new.
        EXPECT_FALSE(snapshot_workspace(dir.path(), "m").value_or(true)) << name;
    }
}

// A detached HEAD has no branch: its snapshots go on their own ref and hang off HEAD.
TEST(SnapshotWorkspace, a_detached_head_snapshots_on_the_detached_ref) {
    TempDir dir;
    git(dir.path(), {"init", "-q", "-b", "main"});
    write_text(dir / "a.txt", "a\n");
    git(dir.path(), {"add", "a.txt"});
    git(dir.path(), {"commit", "-q", "-m", "mine"});
    auto const head = git(dir.path(), {"rev-parse", "HEAD"});
    // HEAD now names the commit directly and no branch, although main still exists and points to
    // the same commit.
    git(dir.path(), {"checkout", "-q", "--detach"});
    write_text(dir / "a.txt", "b\n");

    ASSERT_TRUE(snapshot_workspace(dir.path(), "m").value_or(false));

    EXPECT_EQ(git_or_failed(dir.path(), {"rev-parse", "refs/veyra/snapshots/_detached^"}), head);
}

TEST(SnapshotWorkspace, answers_false_without_git_runs_for_the_home_folder_and_the_opted_out_workspace) {
    TempDir home;
    write_text(home / "a.txt", "a");
    fs::create_directory(home / "link-parent");
    fs::create_directory_symlink(home.path(), home / "link-parent" / "home");
    EnvOverride const set_home("HOME", home.path().string());

    // The home folder itself, a symbolic link to it, and a path that goes down and up again all
    // name the same folder, so comparing the path text would miss the last two.
    for (auto const& form : {home.path(), home / "link-parent" / "home", home / "link-parent" / ".." / "."}) {
        auto answer = snapshot_workspace(form, "m");
        ASSERT_TRUE(answer) << answer.error().text();
        EXPECT_FALSE(*answer) << form;
    }
    EXPECT_FALSE(fs::exists(home / ".git"));

    TempDir opted_out;
    // The file's presence opts the workspace out. Neither a repository nor a .gitignore may appear
    // after that.
    write_text(opted_out / ".veyra" / ".no-snapshots", "imported\n");
    write_text(opted_out / "a.txt", "a");
    auto answer = snapshot_workspace(opted_out.path(), "m");
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_FALSE(*answer);
    EXPECT_FALSE(fs::exists(opted_out / ".git"));
    EXPECT_FALSE(fs::exists(opted_out / ".gitignore"));
}

// With HOME unset USERPROFILE decides, and with both unset no folder counts as the home folder.
TEST(SnapshotWorkspace, home_folder_comes_from_HOME_then_USERPROFILE) {
    TempDir dir;
    {
        EnvOverride const no_home("HOME", std::nullopt);
        EnvOverride const profile("USERPROFILE", dir.path().string());
        EXPECT_TRUE(is_home_folder(dir.path()));
    }
    EnvOverride const no_home("HOME", std::nullopt);
    EnvOverride const no_profile("USERPROFILE", std::nullopt);
    EXPECT_FALSE(is_home_folder(dir.path()));
}

TEST(SnapshotWorkspace, leaves_out_an_embedded_repository_without_a_commit) {
    TempDir dir;
    write_text(dir / "a.txt", "a");
    // A name that, read as a pattern, would also leave out its neighbour.
    git(dir.path(), {"init", "-q", "draft*"});
    write_text(dir / "draft*" / "b.txt", "b");
    write_text(dir / "draft-notes" / "c.txt", "c");

    auto committed = snapshot_workspace(dir.path(), "m");

    ASSERT_TRUE(committed) << committed.error().text();
    auto const ref = "refs/veyra/snapshots/" + git(dir.path(), {"symbolic-ref", "--short", "HEAD"});
    // b.txt stays out together with its repository, while c.txt shows that "draft*" was taken as a
    // plain name. The .gitignore is there because the outer folder had no repository of its own.
    EXPECT_EQ(git(dir.path(), {"ls-tree", "-r", "--name-only", ref}), ".gitignore\na.txt\ndraft-notes/c.txt");
}

TEST(SnapshotWorkspace, empty_first_snapshot_commits_nothing) {
    TempDir dir;
    // Creating the repository beforehand keeps the managed .gitignore from being written; that
    // file would otherwise give the first snapshot something to commit.
    git(dir.path(), {"init", "-q", "-b", "main"});

    auto committed = snapshot_workspace(dir.path(), "m");

    ASSERT_TRUE(committed) << committed.error().text();
    EXPECT_FALSE(*committed);
    EXPECT_EQ(git_or_failed(dir.path(), {"rev-parse", "--verify", "--quiet", "refs/veyra/snapshots/main"}),
              "(failed)");
}

TEST(SnapshotWorkspace, a_lock_left_by_a_killed_git_does_not_stop_later_snapshots) {
    TempDir dir;
    write_text(dir / "a.txt", "a");
    ASSERT_TRUE(snapshot_workspace(dir.path(), "m").value_or(false));
    // Git creates a .lock file beside an index before it writes the index, and gives up when one
    // is already there. The first snapshot above is needed so that the repository exists.
    write_text(dir / ".git" / "veyra-index.lock", "");
    write_text(dir / "a.txt", "b");

    auto committed = snapshot_workspace(dir.path(), "m");

    ASSERT_TRUE(committed) << committed.error().text();
    EXPECT_TRUE(*committed);
}

TEST(EmbeddedRepoPaths, takes_the_quoted_folders_of_the_lines_that_name_them) {
    // Trailing slashes are dropped, however many there are, and spaces inside a name are kept. The
    // fatal line names no folder, and the last line has the right words but no quotes, so both
    // give nothing.
    EXPECT_EQ(embedded_repo_paths("error: 'sub/' does not have a commit checked out\n"
                                  "fatal: adding files failed\n"
                                  "error: 'a b//' does not have a commit checked out\n"
                                  "error: no quotes does not have a commit checked out"),
              (std::vector<std::string>{"sub", "a b"}));
}

// What the user reads when git cannot do a snapshot tells a git that does not work from a
// workspace it cannot work in.
TEST(SnapshotWorkspace, tells_a_broken_git_from_a_missing_workspace) {
    TempDir dir;
    struct Case {
        std::string path_head;
        fs::path workspace;
        std::string error_start;
    };
    std::string const fakes(TAMSU_FAKES_DIR);
    // The first case has a good workspace and a git that fails; the second has the real git and a
    // folder that does not exist, so the run cannot even start there.
    for (auto const& [path_head, workspace, error_start] :
         {Case{fakes + "/failing-git:", dir.path(), "git is not available"},
          Case{"", dir / "gone", "git config failed to start: "}}) {
        // The override lasts for one round. If the first one stayed in place, the failing git
        // would still be found first in the second round.
        EnvOverride const path("PATH", path_head + std::getenv("PATH"));
        auto const answer = snapshot_workspace(workspace, "m");
        ASSERT_FALSE(answer) << workspace;
        EXPECT_TRUE(answer.error().text().starts_with(error_start)) << answer.error().text();
    }
}

// A git that fails while it writes leaves a temporary object; the failed snapshot takes it away
// at once instead of leaving it to the hourly sweep, and keeps what was there before it.
TEST(SnapshotWorkspace, a_failed_snapshot_removes_the_temporary_objects_it_left) {
    TempDir dir;
    write_text(dir / "a.txt", "a");
    // This snapshot runs with the real git, so the repository and its objects folder exist before
    // the fake takes over.
    ASSERT_TRUE(snapshot_workspace(dir.path(), "m").value_or(false));
    fs::path const objects = dir / ".git" / "objects";
    write_text(objects / "4b" / "tmp_obj_earlier", "x");
    write_text(dir / "a.txt", "b");
    // The real git has to be looked up before PATH changes, because afterwards the search would
    // find the fake first.
    auto const real_git = platform::find_on_path("git");
    ASSERT_TRUE(real_git);
    EnvOverride const path("PATH", std::string(TAMSU_FAKES_DIR) + "/disk-full-git:" + std::getenv("PATH"));
    EnvOverride const real("TAMSU_REAL_GIT", real_git->string());
    EnvOverride const planted("TAMSU_FAKE_GIT_OBJECTS", objects.string());

    auto const answer = snapshot_workspace(dir.path(), "m");

    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().text().find("No space left on device"), std::string::npos)
        << answer.error().text();
    // Comparing the whole set checks both directions: the failed run's own temporary is gone, and
    // the one that was there before it remains.
    EXPECT_EQ(git_temporaries(dir / ".git"), std::set<fs::path>{objects / "4b" / "tmp_obj_earlier"});
}

// A temporary file that another git of the user's holds open is its work in progress, not ours.
TEST(SnapshotWorkspace, new_temporaries_held_open_by_a_process_stay) {
    TempDir dir;
    fs::path const objects = dir / ".git" / "objects";
    write_text(objects / "4b" / "tmp_obj_left", "x");
    write_text(objects / "pack" / "tmp_pack_held", "x");
    // The test process itself plays the other git by keeping this file open until the test ends.
    // Append mode leaves the file's content as it is.
    std::ofstream const held(objects / "pack" / "tmp_pack_held", std::ios::app);
    ASSERT_TRUE(held.is_open());

    // The empty set says that no temporaries were there before, so both files count as new and
    // only the open handle tells them apart.
    remove_new_git_temporaries(dir / ".git", {});

    EXPECT_EQ(git_temporaries(dir / ".git"), std::set<fs::path>{objects / "pack" / "tmp_pack_held"});
}

// A git that never answers must not hold the snapshot lock for good: its run is ended, its whole
// process group killed, and the next snapshot runs.
TEST(SnapshotWorkspace, a_git_that_never_answers_is_killed_at_the_time_limit) {
    TempDir dir;
    write_text(dir / "a.txt", "a");
    EnvOverride const path("PATH", std::string(TAMSU_FAKES_DIR) + "/hanging-git:" + std::getenv("PATH"));
    EnvOverride const pid_file("TAMSU_FAKE_GIT_PID", (dir / "git.pid").string());
    auto const limit_before = git_time_limit();
    set_git_time_limit(std::chrono::milliseconds(2000));

    // The snapshot runs on a detached thread that shares ownership of the promise and has its own
    // copy of the path. If the time limit failed to work, the test could then report it and end,
    // where joining the thread would hang as well.
    auto first = std::make_shared<std::promise<Result<bool>>>();
    auto answer = first->get_future();
    std::thread([first, folder = dir.path()] { first->set_value(snapshot_workspace(folder, "m")); }).detach();
    bool const answered = answer.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // The limit is put back before the first assertion, since a failing ASSERT leaves the test at
    // once and would pass the short limit on to later tests.
    set_git_time_limit(limit_before);

    ASSERT_TRUE(answered) << "the hung git still holds the snapshot";
    auto const result = answer.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "git config failed: no answer within 2 s");
    pid_t const hung = std::stoi(read_text(dir / "git.pid"));
    // Signal 0 delivers nothing and only asks whether the process exists. A killed child that
    // nobody has waited for still counts as existing, so this also requires it to have been
    // reaped.
    EXPECT_NE(::kill(hung, 0), 0) << "the hung git was left running";
}

// At the application's stop no git child is left behind, whatever its time limit.
TEST(SnapshotWorkspace, the_stop_ends_a_git_run_in_progress) {
    TempDir dir;
    write_text(dir / "a.txt", "a");
    EnvOverride const path("PATH", std::string(TAMSU_FAKES_DIR) + "/hanging-git:" + std::getenv("PATH"));
    EnvOverride const pid_file("TAMSU_FAKE_GIT_PID", (dir / "git.pid").string());

    auto first = std::make_shared<std::promise<Result<bool>>>();
    auto answer = first->get_future();
    std::thread([first, folder = dir.path()] { first->set_value(snapshot_workspace(folder, "m")); }).detach();
    // Waits up to 200 times 50 ms, which is 10 seconds, for the fake git to announce itself;
    // stopping earlier could find no run to end.
    for (int wait = 0; wait < 200 && !fs::exists(dir / "git.pid"); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The file can exist before the number is written into it. The pause gives the fake time to
    // finish, because the process id is read back after the kill.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill_running_git();

    ASSERT_EQ(answer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // This tests the result itself and not the bool inside it: a run that was stopped must come
    // back as an error, not as "nothing to commit".
    EXPECT_FALSE(answer.get());
    pid_t const hung = std::stoi(read_text(dir / "git.pid"));
    EXPECT_NE(::kill(hung, 0), 0);
}

} // namespace
} // namespace tamsu
