/*
 * Checks how a path given by a caller is turned into a canonical one and held inside a permitted
 * root. The tests go from the parts to the whole: the name of a scope gives a root, path_contains
 * compares whole path components, resolve_in_root joins the two steps, and the absolute_path
 * command uses them end to end. The last group covers a different question, whether a folder may
 * serve as a workspace at all. Expected paths are built from canonical temporary directories,
 * since the answers have their links resolved.
 */
#include "core/workspace/root_scope.h"
#include "tests/core/workspace/workspace_env.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::EnvOverride;
using testing::WorkspaceEnv;

// Folds a result into one string, so that a table can hold paths and errors in the same column.
// The "error: " prefix keeps the two apart.
std::string answer_text(Result<fs::path> const& answer) {
    return answer ? answer->string() : "error: " + answer.error().text();
}

TEST(ResolveRootScope, knows_three_exact_names) {
    WorkspaceEnv workspace;
    EnvOverride home("HOME", (workspace.dir / "home").string());
    std::string const base = workspace.default_base().string();
    struct Case {
        std::optional<std::string> scope;
        std::string expected;
    };
    // Names are compared exactly: another case or a leading space makes them unknown, and the
    // error repeats the name as it was given. No scope at all means the base, but an empty string
    // is a name like any other and is refused.
    Case const cases[] = {
        {std::nullopt, base},
        {"workspace", base},
        {"base", base},
        {"home", (workspace.dir / "home").string()},
        {"Workspace", "error: unknown root scope: Workspace"},
        {"HOME", "error: unknown root scope: HOME"},
        {" base", "error: unknown root scope:  base"},
        {"", "error: unknown root scope: "},
    };
    for (Case const& c : cases)
        EXPECT_EQ(answer_text(resolve_root_scope(*workspace.env, c.scope)), c.expected)
            << c.scope.value_or("(none)");
}

TEST(PathContains, compares_whole_names) {
    struct Case {
        char const* folder;
        char const* path;
        bool contained;
    };
    // "/ws2" begins with the characters of "/ws" but is a different folder, so a plain prefix
    // comparison would wrongly accept it. The root "/" already ends in a separator and must still
    // contain "/etc". A folder contains itself.
    Case const cases[] = {
        {"/ws", "/ws", true},         {"/ws", "/ws/a/b.txt", true}, {"/ws", "/ws2", false},
        {"/ws", "/ws2/f.txt", false}, {"/ws/a", "/ws", false},      {"/", "/etc", true},
        {"/ws", "/w", false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(path_contains(c.folder, c.path), c.contained) << c.folder << " " << c.path;
}

// A root with a file, a subfolder, and links that lead inside and outside it; beside it a folder
// whose name starts with the root's name.
class ResolveInRoot : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::write_text(root / "results/fig1.png", "png");
        testing::write_text(root / "b.txt", "b");
        fs::create_directories(root / "a");
        testing::write_text(dir / "sibling/x.txt", "x");
        testing::write_text(dir / "ws2/f.txt", "f");
        // These two links differ in where they end: "out" leaves the root and must be refused,
        // while "inner" ends at results and must be followed.
        fs::create_directory_symlink(dir / "sibling", root / "out");
        fs::create_directory_symlink(root / "results", root / "inner");
    }

    testing::TempDir dir;
    // The folder "ws" does not exist when members are initialised, so canonical is applied to its
    // parent, which does. The member dir has to be declared first for the same reason.
    fs::path const root = fs::canonical(dir.path()) / "ws";
};

TEST_F(ResolveInRoot, gives_canonical_paths_inside_the_root_and_refuses_the_rest) {
    std::string const inside = root.string();
    std::string const escapes = "error: path escapes the workspace";
    std::string const missing = "error: file not found";
    struct Case {
        std::string path;
        std::string expected;
    };
    // Backslashes count as separators, and an absolute path is accepted if it ends up inside the
    // root. Existence is checked before containment, which is why "../sibling/none.txt" is missing
    // while "../sibling/x.txt" escapes. The two cases that lead to /etc/passwd need that file on
    // the machine. The length 26 in the last case keeps the bytes behind the zero byte; cut off at
    // the zero, the path would have named the existing b.txt.
    Case const cases[] = {
        {"", inside},
        {".", inside},
        {"./", inside},
        {"results/fig1.png", inside + "/results/fig1.png"},
        {"results\\fig1.png", inside + "/results/fig1.png"},
        {"results//./fig1.png/", inside + "/results/fig1.png"},
        {"a/../b.txt", inside + "/b.txt"},
        {"a\\..\\b.txt", inside + "/b.txt"},
        // ".." is taken by text: neither a missing name nor a link is looked at.
        {"nothing/../b.txt", inside + "/b.txt"},
        {"out/../b.txt", inside + "/b.txt"},
        {"inner/fig1.png", inside + "/results/fig1.png"},
        {inside + "/b.txt", inside + "/b.txt"},
        {"../sibling/x.txt", escapes},
        {"..\\sibling\\x.txt", escapes},
        {"../sibling/none.txt", missing},
        {"../ws2/f.txt", escapes},
        {(dir / "ws2/f.txt").string(), escapes},
        {"out/x.txt", escapes},
        {"out", escapes},
        {"../../../../../../../etc/passwd", escapes},
        {"\\etc\\passwd", escapes},
        {"missing.txt", missing},
        {std::string("b.txt\0/../../sibling/x.txt", 26), missing},
    };
    for (Case const& c : cases)
        EXPECT_EQ(answer_text(resolve_in_root(root, c.path)), c.expected) << c.path;
}

TEST_F(ResolveInRoot, a_root_that_is_gone_is_unavailable_for_every_path) {
    // Even "../x", which would lead out of the root, gets this answer, because the root is
    // resolved before the path is looked at.
    for (char const* path : {"", "b.txt", "../x"})
        EXPECT_EQ(answer_text(resolve_in_root(dir / "gone", path)),
                  "error: root unavailable: No such file or directory (os error 2)");
}

TEST_F(ResolveInRoot, a_root_given_through_a_link_holds_its_own_files) {
    fs::create_directory_symlink(root, dir / "ws-link");
    EXPECT_EQ(answer_text(resolve_in_root(dir / "ws-link", "b.txt")), (root / "b.txt").string());
    // Here the absolute path itself goes through the link. It can be recognised as inside only
    // because both the root and the path are resolved before they are compared.
    EXPECT_EQ(answer_text(resolve_in_root(dir / "ws-link", (dir / "ws-link/b.txt").string())),
              (root / "b.txt").string());
}

TEST(AbsolutePath, answers_the_canonical_path_within_the_scope) {
    testing::CommandHarness harness;
    fs::path const base = fs::canonical(harness.root()) / "Documents/Tamsu";
    testing::write_text(base / "results/fig1.png", "png");
    EXPECT_EQ(harness.call("absolute_path", {{"path", "."}}).value(), base.string());
    EXPECT_EQ(harness.call("absolute_path", {{"path", "results\\fig1.png"}, {"root", "base"}}).value(),
              (base / "results/fig1.png").string());
    // A null root is treated like a missing one and means the base.
    EXPECT_EQ(harness.call("absolute_path", {{"path", "results/fig1.png"}, {"root", nullptr}}).value(),
              (base / "results/fig1.png").string());
    EXPECT_EQ(harness.call("absolute_path", {{"path", ".."}}).error().text(), "path escapes the workspace");
    // The file "x" does not exist either, but the scope is settled first, so its error is the one
    // reported.
    EXPECT_EQ(harness.call("absolute_path", {{"path", "x"}, {"root", "Base"}}).error().text(),
              "unknown root scope: Base");

    // HOME is changed after the harness has been built and has answered calls, so the home scope
    // has to be read anew with each call.
    EnvOverride home("HOME", (harness.root() / "home").string());
    testing::write_text(harness.root() / "home/notes.txt", "n");
    EXPECT_EQ(harness.call("absolute_path", {{"path", "notes.txt"}, {"root", "home"}}).value(),
              (fs::canonical(harness.root()) / "home/notes.txt").string());
}

// The base folder, a home folder beside it and a project imported in place from outside both.
class CheckKnownWorkspace : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(base / "projects/p1/data");
        fs::create_directories(home / "below");
        fs::create_directories(outside);
        // Nothing but this record ties the outside folder to the app. Its sourcePath is what makes
        // the folder a known workspace.
        WorkspaceEnv::write_record(base / "projects/pointer",
                                   R"({"id":"p","name":"P","createdAt":1,"version":1,"sourcePath":")" +
                                       outside.string() + R"("})");
    }

    WorkspaceEnv workspace;
    fs::path const base = fs::canonical(workspace.dir.path()) / "Documents/Tamsu";
    fs::path const home = fs::canonical(workspace.dir.path()) / "home";
    fs::path const outside = fs::canonical(workspace.dir.path()) / "imported in place";
    // Declared after home because it takes its value from it; the override then holds while each
    // test body runs.
    EnvOverride home_variable{"HOME", home.string()};
};

TEST_F(CheckKnownWorkspace, admits_the_base_folder_the_home_folder_and_project_folders) {
    struct Case {
        fs::path folder;
        std::string expected;
    };
    std::string const refused = "error: directory is not a Tamsu workspace";
    // Below the base any existing folder is admitted, with or without a record, as
    // "projects/p1/data" shows. The home and an imported folder are admitted only as themselves:
    // "below" is refused, and so is the parent of the imported folder, even though it holds the
    // base. A folder that does not exist has its own error.
    Case const cases[] = {
        {base, base.string()},
        {base / "projects/p1/data/..", (base / "projects/p1").string()},
        {base / "projects/p1/data", (base / "projects/p1/data").string()},
        {home, home.string()},
        {outside, outside.string()},
        {home / "below", refused},
        {outside / "..", refused},
        {workspace.dir / "nowhere", "error: project directory not found"},
        {"", "error: project directory not found"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(answer_text(check_known_workspace(*workspace.env, c.folder.string())), c.expected)
            << c.folder;
}

TEST_F(CheckKnownWorkspace, an_active_workspace_outside_the_base_is_not_admitted_for_it) {
    fs::path const chosen = workspace.dir / "chosen";
    fs::create_directories(chosen);
    // Being stored as the active workspace is not enough. The check looks at the base, the home
    // and the projects, so this folder stays refused.
    workspace.set_location("active-workspace.txt", chosen.string());
    EXPECT_EQ(answer_text(check_known_workspace(*workspace.env, chosen.string())),
              "error: directory is not a Tamsu workspace");
}

} // namespace
} // namespace tamsu
