/*
 * Checks the commands that ask the user for a folder, files or a save path, with a picker that
 * answers from its fields in place of real dialogs. The fixture registers the picker with the
 * application under its interface and keeps the concrete object, so a test sets a choice, calls
 * the command and looks at the answer, the files on disk and the recorded workspace hooks. A field
 * left unset stands for a dialog the user cancelled. The picker and the recorder last for the
 * whole test, so names and hook calls add up across its steps.
 */
#include "core/workspace/locations.h"
#include "tamsu/platform/dialogs.h"
#include "tests/core/workspace/hook_recorder.h"
#include "tests/support/command_harness.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;
using testing::HookRecorder;
using testing::read_text;
using testing::write_text;

// Stands in for the window's dialogs: answers with fixed choices and notes what it was asked.
class StandInPicker final : public platform::FilePicker {
  public:
    // Each answer stays in force until a test assigns another, and an unset one means cancelled.
    std::optional<std::string> folder;
    std::optional<std::vector<std::string>> files;
    std::optional<std::string> save_path;
    std::vector<std::string> proposed_names;

    std::optional<std::string> pick_folder() override { return folder; }
    std::optional<std::vector<std::string>> pick_files() override { return files; }
    std::optional<std::string> save_file(std::string const& proposed_name) override {
        // Noted before the answer is given, so a cancelled dialog leaves its proposed name here
        // too.
        proposed_names.push_back(proposed_name);
        return save_path;
    }
};

std::string answer_text(Result<Json> const& answer) {
    return answer ? to_compact_json(*answer) : answer.error().text();
}

class DialogCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // Commands look the picker up by the interface type. Without this registration they answer
        // that they need the desktop window.
        harness.app().states().manage<platform::FilePicker>(picker);
        workspace = MUST(active_workspace_dir(*env_state(harness.app())));
    }

    CommandHarness harness;
    std::shared_ptr<StandInPicker> picker = std::make_shared<StandInPicker>();
    // Takes the hooks from the environment that the harness has made, so it must be declared after
    // `harness`.
    HookRecorder hooks{env_state(harness.app())->workspace_hooks};
    fs::path workspace;
};

TEST_F(DialogCommands, pick_folder_answers_the_choice_as_spelled_or_null) {
    EXPECT_EQ(answer_text(harness.call("pick_folder")), "null");
    // The `..` and the trailing slash must survive, as the choice is not normalised.
    picker->folder = "/data/../data/My Folder/";
    EXPECT_EQ(answer_text(harness.call("pick_folder")), "\"/data/../data/My Folder/\"");
    // A `file` URL is turned into a path: %20 becomes a space, while `+` stays a plus sign as it
    // is not form encoding.
    picker->folder = "file:///data/a%20b+c";
    EXPECT_EQ(answer_text(harness.call("pick_folder")), "\"/data/a b+c\"");
    // A URL of another scheme has no local path and is an error, not a null answer.
    picker->folder = "sftp://host/data";
    EXPECT_EQ(answer_text(harness.call("pick_folder")), "URL is not a valid path");
}

TEST_F(DialogCommands, add_files_copies_outside_files_under_free_names_and_posts_once) {
    EXPECT_EQ(answer_text(harness.call("add_files_to_workspace")), "[]");
    write_text(harness.root() / "one" / "data.csv", "1");
    write_text(harness.root() / "two" / "data.csv", "2");
    write_text(workspace / "results" / "fig1.png", "png");
    fs::create_directories(harness.root() / "a folder");
    // One pick of each kind: a free name, the same name again, a file already in the workspace, a
    // folder and a path that does not exist.
    picker->files = std::vector<std::string>{
        (harness.root() / "one" / "data.csv").string(), (harness.root() / "two" / "data.csv").string(),
        (workspace / "results" / "fig1.png").string(), (harness.root() / "a folder").string(),
        (harness.root() / "missing.csv").string()};
    // Answers keep the order of the picks. The second `data.csv` finds its name taken and becomes
    // `data-1.csv`, the workspace file is named by its relative path, and the two that cannot be
    // copied are left out with a reason without failing the rest.
    EXPECT_EQ(answer_text(harness.call("add_files_to_workspace")),
              R"([{"name":"data.csv","copied":true},{"name":"data-1.csv","copied":true},)"
              R"({"name":"results/fig1.png","copied":false},)"
              R"({"name":")" +
                  (harness.root() / "a folder").string() +
                  R"(","copied":false,"leftOut":"a folder: folders are not copied"},)"
                  R"({"name":")" +
                  (harness.root() / "missing.csv").string() + R"(","copied":false,"leftOut":"not found"}])");
    EXPECT_EQ(read_text(workspace / "data-1.csv"), "2");
    // Two files were copied, yet the workspace is queued once.
    EXPECT_THAT(hooks.calls(), ::testing::ElementsAre("queue " + workspace.string()));

    picker->files = std::vector<std::string>{(workspace / "results" / "fig1.png").string()};
    EXPECT_EQ(answer_text(harness.call("add_files_to_workspace")),
              R"([{"name":"results/fig1.png","copied":false}])");
    // Still the one call from before: a pick that copies nothing posts nothing.
    EXPECT_EQ(hooks.calls().size(), 1u);

    picker->files =
        std::vector<std::string>{(harness.root() / "one" / "data.csv").string(), "https://x/y.csv"};
    EXPECT_EQ(answer_text(harness.call("add_files_to_workspace")), "URL is not a valid path");
    // The good file stood before the bad URL. Had it been copied, it would have taken
    // `data-2.csv`, the next free name, so every choice is checked before the first copy.
    EXPECT_FALSE(fs::exists(workspace / "data-2.csv"));
}

TEST_F(DialogCommands, save_text_file_proposes_the_name_and_writes_the_chosen_path) {
    EXPECT_EQ(answer_text(harness.call("save_text_file", {{"filename", "notes.md"}, {"content", "x"}})),
              "null");
    fs::path const chosen = harness.root() / "elsewhere" / "renamed.txt";
    fs::create_directories(chosen.parent_path());
    // Longer than the new text, so a write that did not cut the file would leave a tail behind.
    write_text(chosen, "an old and longer text");
    picker->save_path = chosen.string();
    EXPECT_EQ(answer_text(harness.call("save_text_file", {{"filename", "notes.md"}, {"content", "é\r\n"}})),
              "\"" + chosen.string() + "\"");
    EXPECT_EQ(read_text(chosen), "é\r\n");
    // Two entries, because the cancelled call proposed its name as well.
    EXPECT_THAT(picker->proposed_names, ::testing::ElementsAre("notes.md", "notes.md"));
    // The chosen file lies outside the workspace, so there is no change to post.
    EXPECT_TRUE(hooks.calls().empty());

    // The parent folder is missing and is not made for the user; the system's error comes back.
    picker->save_path = (harness.root() / "no such folder" / "a.md").string();
    EXPECT_EQ(answer_text(harness.call("save_text_file", {{"filename", "a.md"}, {"content", "x"}})),
              "write failed: No such file or directory (os error 2)");
}

TEST_F(DialogCommands, save_text_file_replaces_the_chosen_file_whole_and_never_writes_through_it) {
    fs::path const folder = harness.root() / "chosen";
    write_text(folder / "notes.md", "old");
    // A second name of the same file tells a replacement from a write into the file.
    fs::create_hard_link(folder / "notes.md", folder / "other-name.md");
    write_text(harness.root() / "outside" / "target.md", "outside");
    fs::create_symlink(harness.root() / "outside" / "target.md", folder / "link.md");
    write_text(folder / "locked.md", "locked");
    // The folder stays writable, so a bare rename over this file would succeed. The refusal
    // expected below shows that the file's own mode is respected.
    fs::permissions(folder / "locked.md", fs::perms(0444));

    struct Case {
        std::string_view name;
        std::string expected;
    };
    Case const cases[] = {
        {"notes.md", "\"" + (folder / "notes.md").string() + "\""},
        {"link.md", "\"" + (folder / "link.md").string() + "\""},
        {"locked.md", "write failed: Permission denied (os error 13)"},
    };
    for (Case const& c : cases) {
        picker->save_path = (folder / c.name).string();
        EXPECT_EQ(answer_text(harness.call("save_text_file", {{"filename", "x.md"}, {"content", "new"}})),
                  c.expected)
            << c.name;
    }
    EXPECT_EQ(read_text(folder / "notes.md"), "new");
    // A write into the file would show through both names. The old text here means that `notes.md`
    // now names a new file.
    EXPECT_EQ(read_text(folder / "other-name.md"), "old");
    // The link itself was replaced by a regular file, and its former target outside keeps its
    // text.
    EXPECT_FALSE(fs::is_symlink(folder / "link.md"));
    EXPECT_EQ(read_text(folder / "link.md"), "new");
    EXPECT_EQ(read_text(harness.root() / "outside" / "target.md"), "outside");
    EXPECT_EQ(read_text(folder / "locked.md"), "locked");
}

TEST(DialogCommandsWithoutWindow, say_that_they_need_it) {
    // A plain harness registers no picker.
    CommandHarness harness;
    EXPECT_EQ(answer_text(harness.call("pick_folder")), "file dialogs need the desktop window");
}

} // namespace
} // namespace tamsu
