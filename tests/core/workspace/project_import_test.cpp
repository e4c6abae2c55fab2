/*
 * Runs folder imports against a temporary workspace and checks both what lands in the projects
 * folder and what happens to the source. An in-place import makes a small folder whose record
 * points to the source, and marks the source; a copy brings the tree over, adds a note and an
 * agents block, and asks for a snapshot. A folder already inside the base folder is adopted
 * without either. Each test builds its source tree first, then calls import_project_core and reads
 * the disk, the returned entry and the recorded hook calls.
 */
#include "core/workspace/locations.h"
#include "core/workspace/project_import.h"
#include "tests/core/workspace/hook_recorder.h"
#include "tests/core/workspace/workspace_env.h"
#include "tests/support/file_size_limit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::HookRecorder;
using testing::read_text;
using testing::WorkspaceEnv;
using testing::write_text;

// The base class is built before the members, so env exists when hooks takes its workspace_hooks.
// The constructor body runs last, with the recorder already in place.
struct ImportEnv : WorkspaceEnv {
    ImportEnv() { MUST(base_workspace_dir(*env)); }
    HookRecorder hooks{env->workspace_hooks};
    fs::path projects() const { return default_base() / "projects"; }
    // The folder the user picks, outside the base folder.
    fs::path picked(std::string const& name = "My Data") const { return dir / "outside" / name; }

    // Gives "imported" on success, so a test can compare the outcome with one string whether it
    // expects an error or not.
    std::string error_of(std::string const& path,
                         std::optional<std::string> const& mode = std::nullopt) const {
        auto const entry = import_project_core(*env, path, mode);
        return entry ? "imported" : entry.error().text();
    }
};

// The whole note is spelled out, so a change of wording in the product fails the copy test until
// this text is changed with it. Only the source path varies.
std::string expected_note(std::string const& source) {
    return "# Import provenance\n\nThis project was imported by copying the folder below into the app "
           "workspace:\n\n" +
           source +
           "\n\nThe original folder is unchanged. Two things to know when working here:\n\n"
           "- **External references.** If any code or config references paths *outside* this folder "
           "(relative "
           "paths like `../data`, absolute paths, or symlinks that pointed elsewhere), the originals live "
           "under the "
           "source location above \u2014 they were not copied in, and this sandbox cannot read the user's "
           "`~/Documents`/`~/Desktop` directly.\n"
           "- **Copied environments.** Virtual environments and dependency dirs (`.venv`, `node_modules`, "
           "tool "
           "caches) were copied verbatim and may contain absolute paths baked in at the original location "
           "(venv "
           "script shebangs, `activate`, editable installs). If an interpreter, CLI tool, or import fails, "
           "recreate "
           "the environment from the lockfiles that were copied in (`uv venv` / `uv sync`, `npm ci`, etc.) "
           "rather "
           "than trusting the copied one.\n";
}

// The block starts with a line break to set it off from text above it. A copy without an agents
// file of its own gets exactly this text, the leading break included.
std::string expected_block(std::string const& source) {
    return "\n<!-- veyra-desktop:imported -->\n> Imported into this workspace by copying from `" + source +
           "` \u2014 see `.veyra/IMPORTED_FROM.md` for the original location and caveats.\n";
}

TEST(ImportProject, in_place_makes_a_pointer_record_and_marks_the_source) {
    ImportEnv workspace;
    write_text(workspace.picked() / "data.csv", "x\n");
    // The path is wrapped in spaces and a line break, which the import must trim; no mode means
    // in-place.
    auto const entry =
        import_project_core(*workspace.env, "  " + workspace.picked().string() + "\n", std::nullopt);
    ASSERT_TRUE(entry) << entry.error().text();
    fs::path const folder = workspace.projects() / "My-Data";
    // The import reports the resolved path, so the expected one is resolved too; a temporary
    // folder reached through a link would otherwise not match.
    std::string const source = fs::canonical(workspace.picked()).string();
    EXPECT_EQ(entry->name, "My Data");
    EXPECT_EQ(entry->path, source);
    EXPECT_EQ(entry->import_mode, "in-place");
    EXPECT_EQ(entry->imported_from, source);
    auto const meta = read_project_meta(folder);
    ASSERT_TRUE(meta);
    // The record names the source in source_path and leaves imported_from empty, while the
    // returned entry fills imported_from in both modes.
    EXPECT_EQ(meta->source_path, source);
    EXPECT_FALSE(meta->imported_from);
    // Two entries are the .veyra folder and the record in it, so data.csv was not copied.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(folder), fs::recursive_directory_iterator()), 2);
    EXPECT_EQ(read_text(workspace.picked() / ".veyra" / ".no-snapshots"), "imported\n");
    EXPECT_TRUE(workspace.hooks.calls().empty());

    // Importing the same source again makes a second project with its own id and a numbered
    // folder, unlike a folder inside the base folder, which keeps its id.
    auto const again = import_project_core(*workspace.env, workspace.picked().string(), "in-place");
    ASSERT_TRUE(again);
    EXPECT_NE(again->id, entry->id);
    EXPECT_TRUE(read_project_meta(workspace.projects() / "My-Data-2"));
}

TEST(ImportProject, in_place_adds_the_data_folder_to_the_git_exclude_list_once) {
    ImportEnv workspace;
    // The last line has no line break. The import must add one first, or the result would be the
    // single pattern "*.log.veyra/".
    write_text(workspace.picked() / ".git" / "info" / "exclude", "*.log");
    ASSERT_TRUE(import_project_core(*workspace.env, workspace.picked().string(), std::nullopt));
    ASSERT_TRUE(import_project_core(*workspace.env, workspace.picked().string(), std::nullopt));
    EXPECT_EQ(read_text(workspace.picked() / ".git" / "info" / "exclude"), "*.log\n.veyra/\n");
    // With a git exclude list to write to, the source gets no .veyra folder; the .no-snapshots
    // marker is for a source without one.
    EXPECT_FALSE(fs::exists(workspace.picked() / ".veyra"));
}

// Opening a pipe for reading or writing normally blocks until the other end is opened, so a
// careless open would hang here instead of failing. The exclude list in "a" is left as the pipe it
// was, while the marker in "b" is replaced by a regular file.
TEST(ImportProject, in_place_never_waits_on_a_pipe_in_place_of_a_file_it_marks) {
    ImportEnv workspace;
    fs::create_directories(workspace.picked("a") / ".git" / "info");
    ASSERT_EQ(::mkfifo((workspace.picked("a") / ".git" / "info" / "exclude").c_str(), 0600), 0);
    fs::create_directories(workspace.picked("b") / ".veyra");
    ASSERT_EQ(::mkfifo((workspace.picked("b") / ".veyra" / ".no-snapshots").c_str(), 0600), 0);
    EXPECT_EQ(workspace.error_of(workspace.picked("a").string()), "imported");
    EXPECT_EQ(workspace.error_of(workspace.picked("b").string()), "imported");
    EXPECT_TRUE(fs::is_fifo(workspace.picked("a") / ".git" / "info" / "exclude"));
    // The marker takes the pipe's place whole.
    EXPECT_EQ(read_text(workspace.picked("b") / ".veyra" / ".no-snapshots"), "imported\n");
}

TEST(ImportProject, copy_brings_the_tree_with_its_note_and_agents_block) {
    ImportEnv workspace;
    write_text(workspace.picked() / "data.csv", "x\n");
    write_text(workspace.picked() / "sub" / "deep.txt", "deep");
    // The source brings a .veyra folder of its own. None of it may reach the copy: an old record
    // would pass for the new project's, so the list below expects just the new record and the
    // note.
    write_text(workspace.picked() / ".veyra" / "project.json", "{\"old\":true}");
    write_text(workspace.picked() / ".veyra" / "other.txt", "stale");
    fs::create_symlink("sub/deep.txt", workspace.picked() / "link.txt");
    auto const entry = import_project_core(*workspace.env, workspace.picked().string(), "copy");
    ASSERT_TRUE(entry) << entry.error().text();
    fs::path const folder = workspace.projects() / "My-Data";
    std::string const source = fs::canonical(workspace.picked()).string();
    EXPECT_EQ(entry->path, folder.string());
    EXPECT_EQ(entry->import_mode, "copy");
    EXPECT_EQ(read_text(folder / "sub" / "deep.txt"), "deep");
    // Reading the link itself shows that it was copied as a link with its relative text, not as
    // the file it leads to.
    EXPECT_EQ(fs::read_symlink(folder / "link.txt"), "sub/deep.txt");
    EXPECT_EQ(read_text(folder / ".veyra" / "IMPORTED_FROM.md"), expected_note(source));
    EXPECT_EQ(read_text(folder / "AGENTS.md"), expected_block(source));
    std::vector<std::string> data_files;
    for (auto const& item : fs::directory_iterator(folder / ".veyra"))
        data_files.push_back(item.path().filename().string());
    EXPECT_THAT(data_files, ::testing::UnorderedElementsAre("project.json", "IMPORTED_FROM.md"));
    EXPECT_EQ(read_project_meta(folder)->imported_from, source);
    EXPECT_THAT(workspace.hooks.calls(),
                ::testing::ElementsAre("snapshot " + folder.string() + ": Import project"));
    // The agents block goes into the copy alone; the source stays as it was.
    EXPECT_FALSE(fs::exists(workspace.picked() / "AGENTS.md"));
}

TEST(ImportProject, copy_keeps_an_agents_file_that_already_holds_the_marker) {
    ImportEnv workspace;
    // The marker line alone decides. The text around it differs from the block of this import, yet
    // the file in "a" must stay byte for byte the same, while "b" keeps its heading and gets the
    // block after it.
    std::string const marked = "# Agents\n<!-- veyra-desktop:imported -->\nold\n";
    write_text(workspace.picked("a") / "AGENTS.md", marked);
    write_text(workspace.picked("b") / "AGENTS.md", "# Agents\n");
    ASSERT_TRUE(import_project_core(*workspace.env, workspace.picked("a").string(), "copy"));
    ASSERT_TRUE(import_project_core(*workspace.env, workspace.picked("b").string(), "copy"));
    EXPECT_EQ(read_text(workspace.projects() / "a" / "AGENTS.md"), marked);
    EXPECT_EQ(read_text(workspace.projects() / "b" / "AGENTS.md"),
              "# Agents\n" + expected_block(fs::canonical(workspace.picked("b")).string()));
}

TEST(ImportProject, a_failed_copy_removes_the_new_folder) {
    ImportEnv workspace;
    // The file is written before the limit is set, and its 65536 bytes are well over the 4096
    // allowed, so the copy fails part of the way through.
    write_text(workspace.picked() / "data.csv", std::string(64 * 1024, 'x'));
    {
        // A full disk fails the copy, whoever runs the test.
        testing::FileSizeLimit const full(4096);
        EXPECT_EQ(workspace.error_of(workspace.picked().string(), "copy"),
                  "could not copy the folder: File too large (os error 27)");
    }
    // Checked after the limit has ended. A folder left behind would hold half a tree and keep the
    // name taken.
    EXPECT_FALSE(fs::exists(workspace.projects() / "My-Data"));
}

TEST(ImportProject, copy_passes_over_pipes_and_sockets) {
    ImportEnv workspace;
    write_text(workspace.picked() / "data.csv", "x\n");
    ASSERT_EQ(::mkfifo((workspace.picked() / "pipe").c_str(), 0600), 0);
    write_text(workspace.picked() / "run" / "keep.txt", "k");
    int const listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string const socket_path = (workspace.picked() / "run" / "agent.sock").string();
    // The path must be shorter than sun_path, which leaves room for a closing zero from the zeroed
    // address. A very long temporary path stops the test here instead of writing past the field.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    // Binding creates the socket file, and closing the listener does not remove it, so the copy
    // meets a real socket on disk.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);
    ::close(listener);

    auto const entry = import_project_core(*workspace.env, workspace.picked().string(), "copy");
    ASSERT_TRUE(entry) << entry.error().text();
    fs::path const folder = workspace.projects() / "My-Data";
    EXPECT_EQ(read_text(folder / "data.csv"), "x\n");
    EXPECT_EQ(read_text(folder / "run" / "keep.txt"), "k");
    // symlink_status looks at the entry itself, so even a dangling link in its place would count
    // as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "pipe")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "run" / "agent.sock")));
}

TEST(ImportProject, refuses_what_is_no_folder_or_holds_the_projects) {
    ImportEnv workspace;
    write_text(workspace.dir / "file.txt", "x");
    fs::path const base = workspace.default_base();
    struct Case {
        std::string path;
        std::optional<std::string> mode;
        std::string error;
    };
    // Blank, file and missing paths share one error. The base folder and its own subfolders are
    // refused because they hold projects, and the parent because a copy of it would contain the
    // workspace. Modes match in exact case, so "Copy" is invalid.
    std::vector<Case> const cases = {
        {"   ", std::nullopt, "the selected folder does not exist"},
        {(workspace.dir / "file.txt").string(), std::nullopt, "the selected folder does not exist"},
        {(workspace.dir / "missing").string(), std::nullopt, "the selected folder does not exist"},
        {base.string(), std::nullopt, "this folder holds your projects; pick one of the folders inside it"},
        {(base / "projects").string(), "copy",
         "this folder holds your projects; pick one of the folders inside it"},
        {(base / "sessions").string(), std::nullopt,
         "this folder holds your projects; pick one of the folders inside it"},
        {workspace.dir.path().string(), std::nullopt,
         "cannot import a folder that contains the app's workspace"},
        {(workspace.dir / "outside").string(), "Copy",
         "invalid import mode; expected \"copy\" or \"in-place\""},
    };
    // The row with the bad mode needs a folder that exists, or the error for a missing folder
    // could hide the one it tests.
    fs::create_directories(workspace.dir / "outside");
    for (Case const& item : cases)
        EXPECT_EQ(workspace.error_of(item.path, item.mode), item.error) << item.path;
    // No refusal may leave a project folder behind.
    EXPECT_TRUE(fs::is_empty(workspace.projects()));
}

TEST(ImportProject, a_folder_inside_the_base_folder_is_adopted_where_it_lies) {
    ImportEnv workspace;
    fs::path const session = workspace.default_base() / "sessions" / "x";
    fs::create_directories(session);
    // The mode plays no part in adoption: "nonsense" passes here, though a bad mode is refused for
    // a folder outside the base.
    auto const adopted = import_project_core(*workspace.env, session.string(), "nonsense");
    ASSERT_TRUE(adopted) << adopted.error().text();
    EXPECT_EQ(adopted->name, "x");
    EXPECT_EQ(adopted->path, session.string());
    EXPECT_FALSE(adopted->imported);
    auto const again = import_project_core(*workspace.env, session.string(), std::nullopt);
    ASSERT_TRUE(again);
    // The same id shows that the second import found the record made by the first and wrote no new
    // one.
    EXPECT_EQ(again->id, adopted->id);
    EXPECT_TRUE(fs::is_empty(workspace.projects()));
    // An adopted folder counts as a project made here, so it is not marked against snapshots.
    EXPECT_FALSE(fs::exists(session / ".veyra" / ".no-snapshots"));
}

} // namespace
} // namespace tamsu
