/*
 * Builds small folder trees and checks what a workspace listing shows and hides, in what order,
 * how a file name given loosely is traced to a path inside the workspace, and how notebooks are
 * gathered. Every test has a tree of its own, so none depends on another. Tests whose result hangs
 * on age write their files first and set the times afterwards, because writing a file renews its
 * time. The last test goes through the named commands instead of the functions and compares the
 * JSON they answer with.
 */
#include "core/workspace/listing.h"
#include "tests/core/workspace/workspace_env.h"
#include "tests/support/command_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WorkspaceEnv;

// Flattens a listing to one line, so that a single comparison covers order, paths, kinds and
// errors. A folder gets a trailing slash and entries are parted by one space: a folder src and a
// file top.txt give "src/ top.txt". An empty listing gives an empty text.
std::string listing_text(Result<std::vector<WorkspaceDirEntry>> const& listing) {
    if (!listing)
        return "error: " + listing.error().text();
    std::string text;
    for (auto const& entry : *listing)
        text += (text.empty() ? "" : " ") + entry.path + (entry.is_dir ? "/" : "");
    return text;
}

// Sets a file's last-write time to `seconds` since the epoch; links are changed themselves.
void set_modified(fs::path const& path, std::int64_t seconds) {
    // The first element is the access time, the second the modification time. A failed assertion
    // here ends only this helper; the calling test runs on.
    timespec const times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(ListWorkspaceDir, answers_each_kind_of_folder_name_or_its_error) {
    TempDir root;
    testing::write_text(root / "src" / "main.py", "print()");
    testing::write_text(root / "top.txt", "x");
    struct Case {
        std::string rel;
        std::string expected;
    };
    // Answered paths are relative to the root even when the folder is asked for by its absolute
    // path. "src/../.." goes down one level and up two, so it ends above the root and is refused
    // just like "..", although that folder exists.
    Case const cases[] = {
        {"", "src/ top.txt"},
        {".", "src/ top.txt"},
        {"src", "src/main.py"},
        {"src/", "src/main.py"},
        {(root / "src").string(), "src/main.py"},
        {"..", "error: path escapes the workspace"},
        {"src/../..", "error: path escapes the workspace"},
        {"missing", "error: file not found"},
        {"top.txt", "error: not a directory"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(listing_text(list_workspace_dir(root.path(), c.rel)), c.expected) << c.rel;
    // A missing root gives the system's own message, unlike a missing folder below the root, which
    // gives "file not found" above.
    EXPECT_EQ(listing_text(list_workspace_dir(root / "gone", "")),
              "error: No such file or directory (os error 2)");
}

TEST(ListWorkspaceDir, hides_dot_names_and_tool_folders_and_sorts_folders_first_by_lower_case_name) {
    TempDir root;
    // The tool folder names are matched with their case: node_modules is hidden and Node_Modules
    // stays. This needs a file system that keeps the two apart.
    for (char const* folder : {".git", ".veyra", "__pycache__", "node_modules", "Node_Modules", "Zoo"})
        fs::create_directories(root / folder);
    for (char const* file : {".env", "B.txt", "a.txt", "abc", "ab"})
        testing::write_text(root / file, "12345");
    fs::create_directory_symlink(root / "Zoo", root / "link-to-zoo");
    // The dot sorts before letters, so a.txt precedes ab, and ab precedes the longer abc. B.txt is
    // compared as b.txt and so follows abc, where plain byte order would put it first. The link to
    // a folder stands among the files.
    EXPECT_EQ(listing_text(list_workspace_dir(root.path(), "")),
              "Node_Modules/ Zoo/ a.txt ab abc B.txt link-to-zoo");

    auto const listing = list_workspace_dir(root.path(), "");
    ASSERT_TRUE(listing);
    // Index 2 is a.txt, the first entry after the two folders.
    WorkspaceDirEntry const& file = (*listing)[2];
    WorkspaceDirEntry const& link = listing->back();
    EXPECT_EQ(file.size, 5u);
    EXPECT_EQ(link.name, "link-to-zoo");
    EXPECT_FALSE(link.is_dir);
    EXPECT_EQ(link.size, 0u);
    // Only the start of the JSON is compared, since the modification time that follows differs
    // from run to run.
    EXPECT_EQ(
        to_compact_json(to_json(file)).find(R"({"path":"a.txt","name":"a.txt","isDir":false,"size":5,)"), 0u);
}

TEST(ListWorkspaceDir, keeps_the_enumeration_order_of_names_equal_in_lower_case_and_clamps_old_times) {
    TempDir root;
    testing::write_text(root / "Read", "");
    testing::write_text(root / "read", "");
    testing::write_text(root / "old.txt", "");
    // One day before the epoch. The listing must answer 0 for it, not a negative number wrapped
    // round to a huge one.
    set_modified(root / "old.txt", -86400);
    set_modified(root / "Read", 1'700'000'000);

    // Read and read are equal in lower case, so the sort alone does not decide between them. Their
    // order in the folder depends on the file system, so it is read here and then expected of the
    // listing, which therefore must not swap equal names.
    std::vector<std::string> enumerated;
    for (auto const& entry : fs::directory_iterator(root.path()))
        if (entry.path().filename() != "old.txt")
            enumerated.push_back(entry.path().filename());
    auto const listing = list_workspace_dir(root.path(), "");
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->size(), 3u);
    EXPECT_EQ((*listing)[0].name, "old.txt");
    EXPECT_EQ((*listing)[0].modified, 0u);
    EXPECT_EQ((std::vector<std::string>{(*listing)[1].name, (*listing)[2].name}), enumerated);
    // Finds Read at whichever of the two places it landed, to show that the time stayed with its
    // own entry.
    EXPECT_EQ((*listing)[(*listing)[1].name == "Read" ? 1 : 2].modified, 1'700'000'000u);
}

// A tree whose first walked folder holds `hidden` dot files and the folder "a" with the wanted
// file, so that the wanted file is entry number hidden + 2 of the walk.
void make_counted_tree(fs::path const& root, int hidden) {
    fs::create_directories(root);
    // The descriptor is closed at once, since keeping thousands of them open would run into the
    // limit of the process.
    for (int index = 0; index < hidden; ++index)
        ::close(::open((root / (".h" + std::to_string(index))).c_str(), O_WRONLY | O_CREAT, 0644));
    testing::write_text(root / "a" / "wanted.txt", "");
}

TEST(FindWorkspaceFile, stops_after_ten_thousand_entries_counting_hidden_ones) {
    TempDir dir;
    // 9,998 dot files, the folder "a" and the wanted file make 10,000 entries, so the file is the
    // last one still read. With 9,999 dot files it is entry 10,001 and is missed.
    make_counted_tree(dir / "within", 9'998);
    make_counted_tree(dir / "beyond", 9'999);
    EXPECT_EQ(find_workspace_file(dir / "within", "wanted.txt"), "a/wanted.txt");
    EXPECT_EQ(find_workspace_file(dir / "beyond", "wanted.txt"), std::nullopt);
}

TEST(ListWorkspaceDir, lists_a_folder_of_more_than_ten_thousand_entries_in_full) {
    TempDir root;
    // One entry more than the search above may read: that limit does not apply to a plain listing.
    for (int index = 0; index < 10'001; ++index)
        ::close(::open((root / ("f" + std::to_string(index))).c_str(), O_WRONLY | O_CREAT, 0644));
    auto const listing = list_workspace_dir(root.path(), "");
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->size(), 10'001u);
}

TEST(FindWorkspaceFile, reads_eight_folder_levels_below_the_root_and_no_more) {
    TempDir root;
    fs::path folder = root.path();
    // Puts one file into each of nine nested folders: at-1.txt in l1, at-2.txt in l1/l2 and so on.
    // The number in a file's name is thus the depth of its folder.
    for (int level = 1; level <= 9; ++level) {
        folder /= "l" + std::to_string(level);
        testing::write_text(folder / ("at-" + std::to_string(level) + ".txt"), "");
    }
    EXPECT_EQ(find_workspace_file(root.path(), "at-8.txt"), "l1/l2/l3/l4/l5/l6/l7/l8/at-8.txt");
    EXPECT_EQ(find_workspace_file(root.path(), "at-9.txt"), std::nullopt);
    // A direct hit is no walk.
    EXPECT_EQ(find_workspace_file(root.path(), "l1/l2/l3/l4/l5/l6/l7/l8/l9/at-9.txt"),
              "l1/l2/l3/l4/l5/l6/l7/l8/l9/at-9.txt");
}

TEST(FindWorkspaceFile, takes_a_direct_hit_else_the_newest_match_and_the_first_among_equals) {
    TempDir root;
    // The last path makes a folder that is itself called report.pdf. It is newer than both files
    // of that name, whose times are set back below, so it would win if folders counted as matches.
    for (char const* file :
         {"old/report.pdf", "new/report.pdf", "tie/first.csv", "tie/deeper/first.csv", "first.csv",
          "node_modules/pkg/only.js", ".cache/only.txt", "data/report.pdf/inner.txt"})
        testing::write_text(root / file, "x");
    set_modified(root / "old" / "report.pdf", 1'000);
    set_modified(root / "new" / "report.pdf", 2'000);
    // With equal times only the order of the walk can decide between the three.
    for (char const* file : {"first.csv", "tie/first.csv", "tie/deeper/first.csv"})
        set_modified(root / file, 5'000);
    fs::create_directories(root / "outside" / "hidden-by-link");
    testing::write_text(root / "outside" / "hidden-by-link" / "linked.txt", "x");
    // The file behind this link must be answered by its place in the real folder, never as
    // shortcut/linked.txt.
    fs::create_directory_symlink(root / "outside" / "hidden-by-link", root / "shortcut");
    fs::create_symlink(root / "new" / "report.pdf", root / "tie" / "link.pdf");

    struct Case {
        std::string query;
        std::optional<std::string> expected;
    };
    // A query that names no file directly is searched for by its last part alone:
    // "somewhere/else/report.pdf" finds no such path, and of the two matches the one with time
    // 2,000 beats the one with 1,000. A backslash counts as a slash, so "old\report.pdf" is a
    // direct hit and the newer file does not matter. Hidden and tool folders are skipped by the
    // search but can be named directly, as the only.js cases show.
    Case const cases[] = {
        {"report.pdf", "new/report.pdf"},
        {"somewhere/else/report.pdf", "new/report.pdf"},
        {"old/report.pdf", "old/report.pdf"},
        {"old\\report.pdf", "old/report.pdf"},
        {"Report.pdf", std::nullopt},
        // Files at the root come before every subfolder's.
        {"first.csv", "first.csv"},
        {"x/first.csv", "first.csv"},
        {"tie", std::nullopt},
        {"data/report.pdf", "new/report.pdf"},
        {"only.js", std::nullopt},
        {"only.txt", std::nullopt},
        {"node_modules/pkg/only.js", "node_modules/pkg/only.js"},
        {"linked.txt", "outside/hidden-by-link/linked.txt"},
        {"link.pdf", std::nullopt},
        {"shortcut/linked.txt", "outside/hidden-by-link/linked.txt"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"new/..", std::nullopt},
        {"/", std::nullopt},
        {"../report.pdf", "new/report.pdf"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(find_workspace_file(root.path(), c.query), c.expected) << c.query;
    // A root that does not exist gives no match, not an error.
    EXPECT_EQ(find_workspace_file(root / "missing", "report.pdf"), std::nullopt);
}

TEST(ListNotebookFiles, lists_visible_notebooks_newest_first) {
    WorkspaceEnv workspace;
    fs::path const ws = workspace.dir / "ws";
    // The listing below names no root, and it is this active workspace that it then reads.
    workspace.set_location("active-workspace.txt", ws.string());
    struct Notebook {
        char const* path;
        std::int64_t modified;
    };
    // Whatever must be left out has the newest time, 900, so it would show up at the head of the
    // list. The extension is matched with its case, which rules out a.IPYNB.
    for (Notebook const notebook : {Notebook{"a.ipynb", 100},
                                    {"sub/b.ipynb", 300},
                                    {"sub/c.ipynb", 100},
                                    {"a.IPYNB", 900},
                                    {".ipynb_checkpoints/a-checkpoint.ipynb", 900},
                                    {"node_modules/x.ipynb", 900},
                                    {"notes.txt", 900}}) {
        testing::write_text(ws / notebook.path, "{}");
        set_modified(ws / notebook.path, notebook.modified);
    }
    auto const notebooks = list_notebook_files(*workspace.env, std::nullopt);
    ASSERT_TRUE(notebooks);
    Json listed = Json::array();
    for (auto const& notebook : *notebooks)
        listed.push_back(to_json(notebook));
    // Equal times keep the walk's order: the root's files before those of its folders.
    EXPECT_EQ(to_compact_json(listed),
              R"([{"path":"sub/b.ipynb","modified":300},{"path":"a.ipynb","modified":100},)"
              R"({"path":"sub/c.ipynb","modified":100}])");
    EXPECT_EQ(list_notebook_files(*workspace.env, "elsewhere").error().text(),
              "unknown root scope: elsewhere");
}

TEST(ListingCommands, answer_with_the_json_of_their_bodies) {
    testing::CommandHarness harness;
    // No location is configured, so this default folder is both the active and the base workspace.
    fs::path const ws = harness.root() / "Documents" / "Tamsu";
    testing::write_text(ws / "src" / "report.pdf", "x");
    testing::write_text(ws / "run.ipynb", "{}");
    set_modified(ws / "src" / "report.pdf", 1'700'000'000);
    auto const listing = harness.call("list_dir", {{"rel", "src"}});
    ASSERT_TRUE(listing) << listing.error().text();
    EXPECT_EQ(
        to_compact_json(*listing),
        R"([{"path":"src/report.pdf","name":"report.pdf","isDir":false,"size":1,"modified":1700000000}])");
    EXPECT_EQ(harness.call("list_dir", {{"rel", ""}, {"root", "nowhere"}}).error().text(),
              "unknown root scope: nowhere");
    EXPECT_EQ(to_compact_json(*harness.call("resolve_artifact", {{"path", "report.pdf"}})),
              R"("src/report.pdf")");
    // Finding nothing is a successful answer of null, not an error.
    EXPECT_EQ(to_compact_json(*harness.call("resolve_artifact", {{"path", "none.pdf"}})), "null");
    auto const notebooks = harness.call("list_notebooks", {{"root", "base"}});
    ASSERT_TRUE(notebooks);
    EXPECT_EQ((*notebooks)[0]["path"], "run.ipynb");
}

} // namespace
} // namespace tamsu
