/*
 * Covers changing the active workspace and the base folder, creating dated session folders, and
 * marking a session. A location is one path in a small file under the app's runtime folder, and
 * the tests read that file as the proof of a switch. HookRecorder takes the place of the watcher,
 * snapshot and server hooks, so the order of effects can be compared as a list of strings. A
 * switch checks the path, creates the folder, stores the location and only then calls the hooks; a
 * failure at one step leaves the later ones undone. The command tests repeat this through the
 * harness, where further hooks follow the switch.
 */
#include "core/workspace/switching.h"
#include "tests/core/workspace/hook_recorder.h"
#include "tests/core/workspace/workspace_env.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"
#include "tests/support/kill_while_writing.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;
using testing::EnvOverride;
using testing::HookRecorder;
using testing::WorkspaceEnv;

// Serves results of text, JSON and nothing at all. A JSON string comes out with its quotes and an
// empty answer as null, which is why the command tests compare with "\"...\"" and "null" while the
// direct calls do not.
template <typename T> std::string answer_text(Result<T> const& answer) {
    if (!answer)
        return "error: " + answer.error().text();
    // The branches must be chosen at compile time: a void result has no value to return, and a
    // JSON value needs converting first.
    if constexpr (std::is_same_v<T, void>)
        return "ok";
    else if constexpr (std::is_same_v<T, Json>)
        return to_compact_json(*answer);
    else
        return *answer;
}

// A workspace environment whose runtime folder exists, as it does after start-up.
struct SwitchingEnv : WorkspaceEnv {
    // Storing a location does not create this folder. A test below uses the plain WorkspaceEnv to
    // show what happens without it.
    SwitchingEnv() { fs::create_directories(runtime()); }
    fs::path runtime() const { return env->app_data_dir / "runtime"; }
    // Answers "(none)" for a missing file, so that it can be told from an empty one.
    std::string location(char const* file) const {
        return fs::exists(runtime() / file) ? testing::read_text(runtime() / file) : "(none)";
    }
};

TEST(SetActiveWorkspace, refuses_the_home_and_every_folder_that_holds_the_apps_data_or_workspace) {
    SwitchingEnv workspace;
    fs::create_directories(workspace.default_base());
    // The link's own path lies in Documents and looks harmless. It can be refused only if the link
    // is followed before the check.
    fs::create_directory_symlink(workspace.dir.path(), workspace.dir / "Documents" / "around");
    struct Case {
        fs::path folder;
        std::string answer;
    };
    // Two rules are at work, and the one about the app's data is applied first, since the
    // temporary folder breaks both. Documents holds only the workspace base and gets the second
    // message. The base itself and folders below it are allowed, even "alpha", which does not
    // exist before the call.
    std::vector<Case> const cases = {
        // The temporary folder stands for the home: it holds both.
        {workspace.dir.path(), "error: cannot open a folder that holds the app's data"},
        {workspace.dir / "Documents" / "around", "error: cannot open a folder that holds the app's data"},
        {"/", "error: cannot open a folder that holds the app's data"},
        {workspace.dir / "Documents", "error: cannot open a folder that contains the app's workspace"},
        {workspace.default_base(), workspace.default_base().string()},
        {workspace.default_base() / "projects" / "alpha",
         (workspace.default_base() / "projects" / "alpha").string()},
    };
    for (Case const& item : cases) {
        EXPECT_EQ(answer_text(set_active_workspace(*workspace.env, item.folder.string())), item.answer)
            << item.folder;
    }
    // The cases run in order and share one environment, so the file holds the last accepted
    // folder.
    EXPECT_EQ(workspace.location("active-workspace.txt"),
              (workspace.default_base() / "projects" / "alpha").string());
}

TEST(SetActiveWorkspace, creates_the_folder_and_stores_its_canonical_path_without_a_line_break) {
    SwitchingEnv workspace;
    HookRecorder hooks(workspace.env->workspace_hooks);
    fs::path const real = workspace.dir / "real";
    fs::create_directories(real);
    fs::create_directory_symlink(real, workspace.dir / "link");

    auto const created = set_active_workspace(*workspace.env, (workspace.dir / "new" / "deep").string());
    ASSERT_EQ(answer_text(created), (workspace.dir / "new" / "deep").string());
    EXPECT_TRUE(fs::is_directory(workspace.dir / "new" / "deep"));
    // Comparing the whole text rules out a line break at the end of the file.
    EXPECT_EQ(workspace.location("active-workspace.txt"), *created);

    // Through a link and with a trailing "..", the stored path is the target's.
    auto const linked =
        set_active_workspace(*workspace.env, (workspace.dir / "link" / "sub" / "..").string());
    EXPECT_EQ(answer_text(linked), real.string());
    EXPECT_EQ(workspace.location("active-workspace.txt"), real.string());
    // One call for each successful switch, and with the resolved path: the watcher is given the
    // link's target and not the link.
    EXPECT_EQ(hooks.calls(), (std::vector<std::string>{"watch " + *created, "watch " + real.string()}));
}

TEST(SetActiveWorkspace, refuses_what_it_cannot_use_and_keeps_the_old_location) {
    SwitchingEnv workspace;
    HookRecorder hooks(workspace.env->workspace_hooks);
    testing::write_text(workspace.dir / "a-file", "x");
    std::string const missing_runtime_note = "(none)";
    struct Case {
        std::string path;
        std::string expected;
    };
    // An existing file is as unusable as a path below it, and both give the same system error. A
    // path with a zero byte gets the answer for paths that are not absolute, although it starts
    // with a slash.
    Case const cases[] = {
        {"relative/folder", "error: workspace path must be absolute"},
        {"", "error: workspace path must be absolute"},
        {"./x", "error: workspace path must be absolute"},
        {(workspace.dir / "a-file").string(),
         "error: could not create folder: Not a directory (os error 20)"},
        {(workspace.dir / "a-file" / "below").string(),
         "error: could not create folder: Not a directory (os error 20)"},
        {workspace.dir.path().string() + std::string(1, '\0') + "x",
         "error: workspace path must be absolute"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(answer_text(set_active_workspace(*workspace.env, c.path)), c.expected) << c.path;
    EXPECT_EQ(workspace.location("active-workspace.txt"), missing_runtime_note);
    EXPECT_TRUE(hooks.calls().empty());
    // Had the relative path been accepted, the folder would have appeared in the directory the
    // tests run in.
    EXPECT_FALSE(fs::exists("relative"));
}

TEST(SetActiveWorkspace, fails_with_the_system_text_when_the_runtime_folder_is_missing_and_keeps_the_folder) {
    WorkspaceEnv workspace;
    HookRecorder hooks(workspace.env->workspace_hooks);
    // The folder is created before the location is stored, so it stays behind when the storing
    // fails. The hooks come after the storing and are not reached.
    auto const answer = set_active_workspace(*workspace.env, (workspace.dir / "ws").string());
    EXPECT_EQ(answer_text(answer), "error: No such file or directory (os error 2)");
    EXPECT_TRUE(fs::is_directory(workspace.dir / "ws"));
    EXPECT_TRUE(hooks.calls().empty());
}

TEST(SetActiveWorkspace, a_switch_killed_at_any_moment_leaves_both_locations_whole) {
    using Setter = Result<std::string> (*)(AppEnv const&, std::string_view);
    struct Case {
        char const* file;
        Setter set;
    };
    // It captures nothing, so it converts to the plain function pointer that Case holds.
    Setter const set_active = [](AppEnv const& env, std::string_view path) {
        return set_active_workspace(env, path);
    };
    for (Case const& test :
         {Case{"active-workspace.txt", set_active}, Case{"base-workspace.txt", set_base_workspace}}) {
        SwitchingEnv workspace;
        std::string const first = (workspace.dir / "first").string();
        // The two paths differ in length on purpose. Writing over the old text in place could
        // leave a mixture of both, or a cut-off path, and neither would equal one of the two.
        std::string const second = (workspace.dir / "second folder with a longer name").string();
        // Both folders are created ahead of the kills, and the file starts out with the first path
        // because that one is set last.
        ASSERT_TRUE(test.set(*workspace.env, second));
        ASSERT_TRUE(test.set(*workspace.env, first));
        // The callback switches back and forth between the two paths; whenever it is interrupted,
        // the file has to hold one of them in full.
        testing::expect_whole_after_kills(
            workspace.runtime() / test.file,
            [&](bool write_first) { (void)test.set(*workspace.env, write_first ? first : second); }, first,
            second);
    }
}

TEST(SetBaseWorkspace, lays_out_the_new_base_and_leaves_the_active_workspace_alone) {
    SwitchingEnv workspace;
    HookRecorder hooks(workspace.env->workspace_hooks);
    // A recognisable value is stored beforehand, so the check below would notice the base change
    // overwriting or clearing it.
    workspace.set_location("active-workspace.txt", "/somewhere");
    fs::path const base = workspace.dir / "new base";
    EXPECT_EQ(answer_text(set_base_workspace(*workspace.env, "base")),
              "error: workspace base must be absolute");
    EXPECT_EQ(answer_text(set_base_workspace(*workspace.env, base.string())), base.string());
    // The base gets its two subfolders at once: projects, and sessions, where the dated workspaces
    // go.
    EXPECT_TRUE(fs::is_directory(base / "projects"));
    EXPECT_TRUE(fs::is_directory(base / "sessions"));
    EXPECT_EQ(workspace.location("base-workspace.txt"), base.string());
    EXPECT_EQ(workspace.location("active-workspace.txt"), "/somewhere");
    // Changing the base is not a switch of workspace, so the watcher is not moved.
    EXPECT_TRUE(hooks.calls().empty());

    testing::write_text(workspace.dir / "a-file", "x");
    EXPECT_EQ(answer_text(set_base_workspace(*workspace.env, (workspace.dir / "a-file").string())),
              "error: could not create folder: Not a directory (os error 20)");
}

TEST(CreateDatedWorkspace, refuses_names_that_are_not_one_plain_folder_name) {
    SwitchingEnv workspace;
    HookRecorder hooks(workspace.env->workspace_hooks);
    // Two dots are refused anywhere in the name, so even "a..b" fails although it would be a valid
    // folder name. Both kinds of slash count as separators.
    for (std::string_view const name : {"", ".", "..", "a/b", "a\\b", "a..b", "../up", "/abs"})
        EXPECT_EQ(answer_text(create_dated_workspace(*workspace.env, name)), "error: invalid folder name")
            << name;
    EXPECT_EQ(workspace.location("active-workspace.txt"), "(none)");
    // The name is checked before anything is created, so not even the base folder has come into
    // being.
    EXPECT_FALSE(fs::exists(workspace.default_base()));
    EXPECT_TRUE(hooks.calls().empty());
}

TEST(CreateDatedWorkspace, switches_seeds_and_snapshots_in_that_order_and_reuses_an_existing_folder) {
    SwitchingEnv workspace;
    HookRecorder hooks(workspace.env->workspace_hooks);
    testing::write_text(workspace.env->resource_dir / "harness" / "AGENTS.md", "shipped");
    testing::write_text(workspace.env->resource_dir / "harness" / "skills" / "a.md", "skill");
    // Spaces and single dots are allowed, as a date with a time needs them.
    fs::path const folder = workspace.default_base() / "sessions" / "2026-12-17 10.30";

    ASSERT_EQ(answer_text(create_dated_workspace(*workspace.env, "2026-12-17 10.30")), folder.string());
    EXPECT_EQ(workspace.location("active-workspace.txt"), folder.string());
    EXPECT_EQ(testing::read_text(folder / "skills" / "a.md"), "skill");
    // The watcher starts before the snapshot is taken. The seeded files have no entry here because
    // the recorder sees hook calls, not file copies.
    EXPECT_EQ(hooks.calls(),
              (std::vector<std::string>{"watch " + folder.string(),
                                        "snapshot " + folder.string() + ": Initialize workspace"}));

    // The user's own change to a seeded file survives the second seeding.
    testing::write_text(folder / "AGENTS.md", "mine");
    ASSERT_EQ(answer_text(create_dated_workspace(*workspace.env, "2026-12-17 10.30")), folder.string());
    EXPECT_EQ(testing::read_text(folder / "AGENTS.md"), "mine");
    // Each of the two calls adds a watch and a snapshot, so reusing a folder also takes a new
    // snapshot.
    EXPECT_EQ(hooks.calls().size(), 4u);
}

TEST(CreateDatedWorkspace, succeeds_when_the_first_snapshot_fails_or_no_harness_is_shipped) {
    SwitchingEnv workspace;
    // The error passed here is what the snapshot hook will answer. Nothing is put in the resource
    // folder, so the seeding fails in the same call.
    HookRecorder hooks(workspace.env->workspace_hooks, Error("git is not available"));
    ::testing::internal::CaptureStderr();
    auto const answer = create_dated_workspace(*workspace.env, "s1");
    std::string const printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer_text(answer), (workspace.default_base() / "sessions" / "s1").string());
    // Both failures are printed to the error stream, seeding first, and neither changes the
    // answer: the folder is usable without them.
    EXPECT_EQ(printed,
              "harness not bundled in this build\nworkspace git snapshot skipped: git is not available\n");
}

TEST(RecordSessionMarker, writes_the_trimmed_id_through_a_temporary_file) {
    SwitchingEnv workspace;
    fs::path const ws = workspace.dir / "ws";
    fs::create_directories(ws);
    workspace.set_location("active-workspace.txt", ws.string());

    // An id of white space alone, here with an ideographic space, succeeds without doing anything.
    // Not even the .veyra folder is created.
    EXPECT_EQ(answer_text(record_session_marker(*workspace.env, " \t\n\u3000")), "ok");
    EXPECT_FALSE(fs::exists(ws / ".veyra"));

    EXPECT_EQ(answer_text(record_session_marker(*workspace.env, "  ses_123\n")), "ok");
    EXPECT_EQ(testing::read_text(ws / ".veyra" / "session.txt"), "ses_123");
    // A second id replaces the first instead of being added to it.
    EXPECT_EQ(answer_text(record_session_marker(*workspace.env, "ses_456")), "ok");
    EXPECT_EQ(testing::read_text(ws / ".veyra" / "session.txt"), "ses_456");
    EXPECT_FALSE(fs::exists(ws / ".veyra" / "session.txt.tmp"));
    // No temporary file is left behind under any name.
    EXPECT_EQ(std::distance(fs::directory_iterator(ws / ".veyra"), fs::directory_iterator()), 1);
}

TEST(RecordSessionMarker, reports_a_marker_that_cannot_be_written_at_all) {
    SwitchingEnv workspace;
    fs::path const ws = workspace.dir / "ws";
    // A folder in the marker's place refuses both the rename and the direct write.
    fs::create_directories(ws / ".veyra" / "session.txt" / "inside");
    workspace.set_location("active-workspace.txt", ws.string());
    // The answer must carry the system's error. The check after it makes sure that the failed
    // attempt also removes its temporary file.
    auto const answer = record_session_marker(*workspace.env, "ses_1");
    EXPECT_EQ(answer_text(answer), "error: Is a directory (os error 21)");
    EXPECT_FALSE(fs::exists(ws / ".veyra" / "session.txt.tmp"));
}

TEST(WorkspaceSwitchCommands, follow_a_switch_with_the_watcher_the_notebook_server_and_the_machines_file) {
    CommandHarness harness;
    // The recorder is attached to the environment the commands themselves use; a separate one
    // would never see their calls.
    auto const env = env_state(harness.app());
    HookRecorder hooks(env->workspace_hooks);
    fs::create_directories(env->app_data_dir / "runtime");
    fs::path const ws = harness.root() / "chosen";

    auto const answer = harness.call("set_workspace", {{"path", ws.string()}});
    EXPECT_EQ(answer_text(answer), "\"" + ws.string() + "\"");
    // Through the command, two more hooks follow the watcher. The direct calls earlier in these
    // tests end with "watch", so "reroot" and "carry" are added by the command.
    EXPECT_EQ(hooks.calls(), (std::vector<std::string>{"watch " + ws.string(), "reroot", "carry"}));

    EXPECT_EQ(answer_text(harness.call("set_workspace", {{"path", "chosen"}})),
              "error: workspace path must be absolute");
    // Still three entries: a refused switch calls none of the hooks.
    EXPECT_EQ(hooks.calls().size(), 3u);

    fs::path const dated = harness.root() / "Documents" / "Tamsu" / "sessions" / "today";
    EXPECT_EQ(answer_text(harness.call("new_dated_workspace", {{"name", "today"}})),
              "\"" + dated.string() + "\"");
    auto const calls = hooks.calls();
    // The first three entries belong to the earlier switch and are skipped. The snapshot comes
    // before "reroot", so the new folder is complete before the server is moved to it.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 3, calls.end()),
              (std::vector<std::string>{"watch " + dated.string(),
                                        "snapshot " + dated.string() + ": Initialize workspace", "reroot",
                                        "carry"}));

    EXPECT_EQ(answer_text(harness.call("mark_session", {{"sessionId", " s1 "}})), "null");
    EXPECT_EQ(testing::read_text(dated / ".veyra" / "session.txt"), "s1");
}

// A conversation's folder deleted while it was the workspace: made again, it would pass for the
// workspace with every file gone.
TEST(WorkspaceSwitchCommands, a_folder_that_was_a_workspace_and_is_gone_is_said_not_made_again) {
    CommandHarness harness;
    auto const env = env_state(harness.app());
    HookRecorder hooks(env->workspace_hooks);
    fs::create_directories(env->app_data_dir / "runtime");
    fs::path const ws = harness.root() / "analysis";
    fs::path const deleted = harness.root() / "deleted";
    fs::create_directories(ws);
    // With a folder that exists, "fail" makes no difference and the switch goes through. It also
    // stores the location that the refused switch must leave alone.
    ASSERT_TRUE(harness.call("set_workspace", {{"path", ws.string()}, {"ifMissing", "fail"}}));

    EXPECT_EQ(answer_text(harness.call("set_workspace", {{"path", deleted.string()}, {"ifMissing", "fail"}})),
              "error: the folder " + deleted.string() + " is no longer there: it was moved or deleted");
    EXPECT_FALSE(fs::exists(deleted));
    // The earlier workspace is still the active one, so a refused switch does not leave the app
    // pointing at a missing folder.
    EXPECT_EQ(testing::read_text(env->app_data_dir / "runtime" / "active-workspace.txt"), ws.string());
    // An unknown value is an error and does not fall back to creating the folder, which the next
    // check confirms.
    EXPECT_EQ(
        answer_text(harness.call("set_workspace", {{"path", deleted.string()}, {"ifMissing", "maybe"}})),
        "error: ifMissing must be \"create\" or \"fail\"");
    EXPECT_FALSE(fs::exists(deleted));
    // A folder chosen for a new conversation is made as before.
    EXPECT_EQ(
        answer_text(harness.call("set_workspace", {{"path", deleted.string()}, {"ifMissing", "create"}})),
        "\"" + deleted.string() + "\"");
    EXPECT_TRUE(fs::is_directory(deleted));
}

TEST(OpenWorkspaceBase, hands_the_base_folder_to_the_system_opener) {
    CommandHarness harness;
    auto const log = harness.root() / "opened.txt";
    EnvOverride record("TAMSU_FAKE_OPENER_LOG", log.string());
    {
        // For this block PATH leads to a folder without an opener, so starting it fails. The block
        // ends the override before the next one is set.
        EnvOverride path("PATH", harness.root().string());
        EXPECT_EQ(answer_text(harness.call("open_workspace_base")),
                  "error: open failed: No such file or directory (os error 2)");
    }
    // The folder of fakes comes first, so its opener is found before one installed on the system.
    EnvOverride path("PATH", std::string(TAMSU_FAKES_DIR) + ":/usr/bin:/bin");
    EXPECT_EQ(answer_text(harness.call("open_workspace_base")), "null");
    // The opener is a process of its own and may write its line after the command has answered, so
    // the test waits for the line instead of reading the file at once.
    EXPECT_EQ(testing::wait_for_line(log), (harness.root() / "Documents" / "Tamsu").string() + "\n");
}

} // namespace
} // namespace tamsu
