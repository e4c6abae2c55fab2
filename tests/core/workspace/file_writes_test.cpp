/*
 * Exercises writing, adding, copying and deleting files in a workspace against a real temporary
 * folder, and through the command layer at the end. Writes by relative path replace what is there,
 * while adds and copies move on to a free numbered name. Most cases check three things together:
 * the answer, flattened to one string, the names left in the folder, and the hook calls recorded.
 * Those calls matter because a change posts its root for follow-up work, and a refused or failed
 * write must post nothing.
 */
#include "core/workspace/file_writes.h"
#include "tests/core/workspace/hook_recorder.h"
#include "tests/core/workspace/workspace_env.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"
#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::HookRecorder;
using testing::WorkspaceEnv;

// Folds success and failure into one string so that a single comparison covers both, and a
// mismatch prints the error text. A result without a value reads "ok"; otherwise the value itself
// must convert to a string, such as the name an add chose.
template <typename T> std::string answer_text(Result<T> const& answer) {
    if (!answer)
        return "error: " + answer.error().text();
    if constexpr (std::is_same_v<T, void>)
        return "ok";
    else
        return *answer;
}

// An environment whose active workspace is the folder "ws", with its hook calls recorded.
struct WritingEnv : WorkspaceEnv {
    // Both members are initialised from the base class, which C++ constructs first: the folder
    // from its temporary directory, the recorder from the environment's hooks. They are also
    // destroyed before it, so the recorder does not outlive the environment it refers to.
    fs::path ws = dir / "ws";
    HookRecorder hooks{env->workspace_hooks};
    WritingEnv() {
        fs::create_directories(ws);
        set_location("active-workspace.txt", ws.string());
    }
    std::vector<std::string> names_in(fs::path const& folder) const {
        std::vector<std::string> names;
        // Directory iteration has no defined order, hence the sort. Hidden entries are listed too,
        // so a temporary file left behind by a write would show up in the comparisons.
        for (auto const& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename());
        std::ranges::sort(names);
        return names;
    }
};

TEST(UniqueWorkspaceName, numbers_the_stem_before_the_last_dot_that_does_not_begin_the_name) {
    testing::TempDir folder;
    // These names are taken, and with them the numbers the cases must skip. For "report.csv" the
    // first try "report-1.csv" exists, so 2 is expected. The only dot of ".env" begins the name,
    // so there is no extension to keep and the number goes at the end; ".env-1" is taken as well,
    // which gives ".env-2".
    for (char const* taken :
         {".env", "archive.tar.gz", "Makefile", "report.csv", "report-1.csv", "x.", ".env-1"})
        testing::write_text(folder / taken, "");
    // The link has no target, and the name is still expected to count as free. A caller therefore
    // can't take this answer as proof that nothing holds the name; the add test with a dangling
    // link shows the write itself moving on.
    fs::create_symlink(folder / "nowhere", folder / "dangling.txt");
    struct Case {
        std::string_view name;
        std::string_view expected;
    };
    Case const cases[] = {
        {"free.txt", "free.txt"},
        {".env", ".env-2"},
        {"archive.tar.gz", "archive.tar-1.gz"},
        {"Makefile", "Makefile-1"},
        {"report.csv", "report-2.csv"},
        {"x.", "x-1."},
        {"dangling.txt", "dangling.txt"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(unique_workspace_name(folder.path(), c.name), c.expected) << c.name;
}

TEST(WriteRelativeFile, writes_inside_the_root_scope_creating_folders_and_posts_the_root_once) {
    WritingEnv workspace;
    EXPECT_EQ(answer_text(write_relative_file(*workspace.env, "notes/a/b.txt", "first", std::nullopt)), "ok");
    // Backslashes, doubled slashes and an inner "." lead to the same file as the first write,
    // which this one replaces.
    EXPECT_EQ(answer_text(write_relative_file(*workspace.env, "notes\\a//./b.txt", "second", std::nullopt)),
              "ok");
    EXPECT_EQ(testing::read_text(workspace.ws / "notes" / "a" / "b.txt"), "second");
    // Besides the content, the folder must hold exactly one name: no second spelling of the path
    // and no leftover from the replacement.
    EXPECT_EQ(workspace.names_in(workspace.ws / "notes" / "a"), std::vector<std::string>{"b.txt"});
    // 255 bytes is the longest file name common Linux file systems take. A write that went through
    // a temporary file named after the target plus a suffix would fail here.
    std::string const longest_name(255, 'n');
    EXPECT_EQ(answer_text(write_relative_file(*workspace.env, longest_name, "long", std::nullopt)), "ok");
    EXPECT_EQ(testing::read_text(workspace.ws / longest_name), "long");

    // The override has to be in place before the "home" scope is resolved, or the write would land
    // in the real home folder of whoever runs the tests.
    testing::EnvOverride home("HOME", (workspace.dir / "home").string());
    fs::create_directories(workspace.dir / "home");
    EXPECT_EQ(answer_text(write_relative_file(*workspace.env, "h.txt", "h", "home")), "ok");
    EXPECT_EQ(testing::read_text(workspace.dir / "home" / "h.txt"), "h");
    EXPECT_EQ(answer_text(write_relative_file(*workspace.env, "b.txt", "b", "base")), "ok");
    EXPECT_EQ(testing::read_text(workspace.default_base() / "b.txt"), "b");
    std::string const ws = workspace.ws.string();
    // One call for each of the five writes, in order, carrying the root of the scope and not the
    // subfolder: three for the workspace, then one each for home and base.
    EXPECT_EQ(workspace.hooks.calls(),
              (std::vector<std::string>{"queue " + ws, "queue " + ws, "queue " + ws,
                                        "queue " + (workspace.dir / "home").string(),
                                        "queue " + workspace.default_base().string()}));
}

TEST(WriteRelativeFile, refuses_every_path_that_is_not_plain_and_relative) {
    WritingEnv workspace;
    struct Case {
        std::string path;
        std::optional<std::string> root;
        std::string expected;
    };
    std::string const refused = "error: path must be a plain workspace-relative path";
    // Both separators and drive prefixes are refused on every platform, so "C:x.txt" does not
    // become an odd file name. A leading "." is refused while one in the middle is dropped. The
    // length 9 keeps the NUL byte and what follows it in the string; without it the path would be
    // a harmless "x.txt". An unknown scope is reported before the path is judged, and an empty
    // path means the root itself, so the write fails on a directory.
    Case const cases[] = {
        {"../x.txt", std::nullopt, refused},
        {"./x.txt", std::nullopt, refused},
        {"a/../x.txt", std::nullopt, refused},
        {"C:\\x.txt", std::nullopt, refused},
        {"C:x.txt", std::nullopt, refused},
        {"/x.txt", std::nullopt, refused},
        {"\\x.txt", std::nullopt, refused},
        {"\\\\server\\share\\x.txt", std::nullopt, refused},
        {std::string("x.txt\0.sh", 9), std::nullopt, refused},
        {"../x.txt", "nowhere", "error: unknown root scope: nowhere"},
        {"", std::nullopt, "error: write failed: Is a directory (os error 21)"},
        {"a/./b.txt", std::nullopt, "ok"},
        {"a//c.txt", std::nullopt, "ok"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(answer_text(write_relative_file(*workspace.env, c.path, "x", c.root)), c.expected)
            << c.path;
    // Only the two accepted paths left anything: the folder "a" with its two files, and two hook
    // calls.
    EXPECT_EQ(workspace.names_in(workspace.ws), std::vector<std::string>{"a"});
    EXPECT_EQ(workspace.names_in(workspace.ws / "a"), (std::vector<std::string>{"b.txt", "c.txt"}));
    EXPECT_EQ(workspace.hooks.calls().size(), 2u);
}

TEST(WriteRelativeFile, never_writes_or_creates_folders_outside_the_root_through_a_link) {
    WritingEnv workspace;
    fs::path const outside = workspace.dir / "outside";
    // An existing file outside, so the first escape attempt would overwrite it if it followed the
    // link.
    testing::write_text(outside / "secret.txt", "keep");
    fs::create_directory_symlink(outside, workspace.ws / "out");
    fs::create_symlink(outside / "secret.txt", workspace.ws / "secret-link.txt");
    fs::create_directories(workspace.ws / "inner");
    fs::create_directory_symlink(workspace.ws / "inner", workspace.ws / "inner-link");

    // Three ways out through the same linked folder: replacing an existing file, creating a
    // folder, and creating a file. The listing afterwards shows that "new" was not made either, so
    // the check must come before any folder is created.
    for (char const* path : {"out/secret.txt", "out/new/x.txt", "out/x.txt"})
        EXPECT_EQ(answer_text(write_relative_file(*workspace.env, path, "gotcha", std::nullopt)),
                  "error: path escapes the workspace")
            << path;
    EXPECT_EQ(workspace.names_in(outside), std::vector<std::string>{"secret.txt"});

    // A link as the file itself is replaced by the file, and its target keeps its content.
    EXPECT_EQ(answer_text(write_relative_file(*workspace.env, "secret-link.txt", "mine", std::nullopt)),
              "ok");
    EXPECT_EQ(testing::read_text(outside / "secret.txt"), "keep");
    EXPECT_FALSE(fs::is_symlink(workspace.ws / "secret-link.txt"));
    EXPECT_EQ(testing::read_text(workspace.ws / "secret-link.txt"), "mine");

    // A link that stays inside the root may be written through.
    EXPECT_EQ(answer_text(write_relative_file(*workspace.env, "inner-link/new/y.txt", "y", std::nullopt)),
              "ok");
    EXPECT_EQ(testing::read_text(workspace.ws / "inner" / "new" / "y.txt"), "y");
}

TEST(WriteRelativeFile, keeps_the_old_file_and_its_mode_when_the_disk_fills_up) {
    WritingEnv workspace;
    fs::path const script = workspace.ws / "run.sh";
    testing::write_text(script, "#!/bin/sh\necho old\n");
    // A mode that a newly created file would not get by default, so finding it after the
    // replacement proves it was carried over from the old file.
    fs::permissions(script, fs::perms(0750));
    {
        // The limit stands in for a full disk: 64 KiB against 4096 bytes makes the write break off
        // partway. It is scoped to this block because the rewrite further down has to work without
        // it.
        testing::FileSizeLimit const full(4096);
        auto const answer =
            write_relative_file(*workspace.env, "run.sh", std::string(64 * 1024, 'n'), std::nullopt);
        EXPECT_EQ(answer_text(answer), "error: write failed: File too large (os error 27)");
    }
    EXPECT_EQ(testing::read_text(script), "#!/bin/sh\necho old\n");
    // The half-written data must be gone as well, not just kept away from the old file.
    EXPECT_EQ(workspace.names_in(workspace.ws), std::vector<std::string>{"run.sh"});
    EXPECT_TRUE(workspace.hooks.calls().empty());

    EXPECT_EQ(
        answer_text(write_relative_file(*workspace.env, "run.sh", "#!/bin/sh\necho new\n", std::nullopt)),
        "ok");
    EXPECT_EQ(testing::read_text(script), "#!/bin/sh\necho new\n");
    EXPECT_EQ(fs::status(script).permissions(), fs::perms(0750));
}

TEST(WriteRelativeFile, refuses_to_replace_a_file_that_may_not_be_written) {
    WritingEnv workspace;
    fs::path const locked = workspace.ws / "locked.txt";
    testing::write_text(locked, "locked");
    // No write permission for anyone: refused even for the superuser, who could write it anyway.
    fs::permissions(locked, fs::perms(0444));
    EXPECT_EQ(answer_text(write_relative_file(*workspace.env, "locked.txt", "new", std::nullopt)),
              "error: write failed: Permission denied (os error 13)");
    EXPECT_EQ(testing::read_text(locked), "locked");
    EXPECT_EQ(workspace.names_in(workspace.ws), std::vector<std::string>{"locked.txt"});
    EXPECT_TRUE(workspace.hooks.calls().empty());

    // With write permission back, the same call succeeds, so the mode alone caused the refusal.
    fs::permissions(locked, fs::perms(0644));
    EXPECT_EQ(answer_text(write_relative_file(*workspace.env, "locked.txt", "new", std::nullopt)), "ok");
    EXPECT_EQ(testing::read_text(locked), "new");
}

TEST(WriteNamedFile, adds_under_the_last_name_without_replacing_anything) {
    WritingEnv workspace;
    // Each add writes the name it expects to get as its content, which lets the next loop tell
    // whether a later add overwrote an earlier file. Only the last part of "sub/notes.md" counts,
    // so no folder "sub" may appear.
    for (std::string const expected : {"notes.md", "notes-1.md", "notes-2.md"})
        EXPECT_EQ(answer_text(write_named_text_file(*workspace.env, "sub/notes.md", expected)), expected);
    for (std::string const name : {"notes.md", "notes-1.md", "notes-2.md"})
        EXPECT_EQ(testing::read_text(workspace.ws / name), name);
    EXPECT_FALSE(fs::exists(workspace.ws / "sub"));
    EXPECT_EQ(workspace.hooks.calls(), std::vector<std::string>(3, "queue " + workspace.ws.string()));

    // After the folders are dropped, none of these leaves a usable name: "a/.." ends in "..", and
    // "/" has nothing behind the slash. The explicit length 3 keeps the NUL byte inside the last
    // one.
    for (std::string_view const filename :
         std::initializer_list<std::string_view>{"", ".", "..", "a/..", "/", std::string_view("x\0y", 3)})
        EXPECT_EQ(answer_text(write_named_text_file(*workspace.env, filename, "x")),
                  "error: invalid file name")
            << filename;
}

TEST(WriteNamedFile, takes_the_next_name_past_a_dangling_link_and_never_writes_through_it) {
    WritingEnv workspace;
    fs::path const target = workspace.dir / "outside" / "planted.txt";
    // The target's folder exists, so a write that followed the link would succeed and create the
    // file. Without this line the final check would pass even for a write that tried.
    fs::create_directories(target.parent_path());
    fs::create_symlink(target, workspace.ws / "data.txt");
    EXPECT_EQ(answer_text(write_named_text_file(*workspace.env, "data.txt", "x")), "data-1.txt");
    EXPECT_FALSE(fs::exists(target));
}

TEST(WriteNamedFile, gives_each_of_many_simultaneous_adds_its_own_file) {
    WritingEnv workspace;
    constexpr int adds = 16;
    // Sized before the threads start, so that each one writes its own element and no lock or
    // reallocation comes into play.
    std::vector<std::string> answers(adds);
    std::vector<std::thread> threads;
    // The index is captured by value, since the loop variable has moved on by the time a thread
    // reads it. All adds ask for the same name, so looking for a free name and then creating it in
    // separate steps would let two of them claim one file.
    for (int index = 0; index < adds; ++index)
        threads.emplace_back([&, index] {
            answers[index] =
                answer_text(write_named_text_file(*workspace.env, "same.txt", std::to_string(index)));
        });
    for (auto& thread : threads)
        thread.join();
    // Sixteen different answers show that no name was given twice; reading each file back shows
    // that its content belongs to the add that was told that name.
    std::set<std::string> const distinct(answers.begin(), answers.end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(adds));
    for (int index = 0; index < adds; ++index)
        EXPECT_EQ(testing::read_text(workspace.ws / answers[index]), std::to_string(index));
}

TEST(WriteNamedFile, removes_a_new_file_that_could_not_be_written_whole) {
    WritingEnv workspace;
    {
        testing::FileSizeLimit const full(4096);
        EXPECT_EQ(answer_text(write_named_text_file(*workspace.env, "big.txt", std::string(64 * 1024, 'x'))),
                  "error: write failed: File too large (os error 27)");
    }
    // An add has no old file to fall back on, so after the failure the partly written one must
    // disappear and its name be free again.
    EXPECT_TRUE(workspace.names_in(workspace.ws).empty());
    EXPECT_TRUE(workspace.hooks.calls().empty());
}

TEST(WriteNamedBinaryFile, decodes_leniently_and_checks_the_name_first) {
    WritingEnv workspace;
    // "AP8=" decodes to the two bytes 00 and FF. The next line gives the same bytes with a line
    // break inside and no padding, which is what lenient means here; the "-" and "_" of the URL
    // alphabet stay invalid.
    EXPECT_EQ(answer_text(write_named_binary_file(*workspace.env, "a.bin", "AP8=")), "a.bin");
    EXPECT_EQ(answer_text(write_named_binary_file(*workspace.env, "a.bin", "AP\n8")), "a-1.bin");
    EXPECT_EQ(answer_text(write_named_binary_file(*workspace.env, "empty.bin", "")), "empty.bin");
    EXPECT_EQ(testing::read_text(workspace.ws / "a.bin"), std::string("\0\xFF", 2));
    EXPECT_EQ(testing::read_text(workspace.ws / "a-1.bin"), std::string("\0\xFF", 2));
    EXPECT_EQ(testing::read_text(workspace.ws / "empty.bin"), "");
    EXPECT_EQ(answer_text(write_named_binary_file(*workspace.env, "u.bin", "AP-_")), "error: invalid base64");
    // Both the name and the data are bad; the error about the name shows which is checked first.
    EXPECT_EQ(answer_text(write_named_binary_file(*workspace.env, "..", "AP-_")), "error: invalid file name");
    EXPECT_EQ(workspace.hooks.calls().size(), 3u);
}

TEST(CopyPathsIntoWorkspace,
     copies_outside_files_under_free_names_names_inside_ones_and_says_what_it_left_out) {
    WritingEnv workspace;
    fs::path const outside = workspace.dir / "outside";
    testing::write_text(outside / "x.csv", "a,b");
    fs::permissions(outside / "x.csv", fs::perms(0640));
    fs::create_directories(outside / "folder");
    // Opening a pipe without a writer for reading normally blocks, so the copy has to look at the
    // file type before it opens anything, or this test would hang.
    ASSERT_EQ(::mkfifo((outside / "pipe").c_str(), 0600), 0);
    testing::write_text(workspace.ws / "sub" / "in.txt", "in");
    // A second way to reach the workspace. A file named through it must be recognised as already
    // inside, which needs resolved paths and not a comparison of their text.
    fs::create_directory_symlink(workspace.ws, workspace.dir / "ws-link");

    // The answer keeps this order and has an entry for each path, repeats included. The second
    // "x.csv" finds its name taken by the first and becomes "x-1.csv", while the file inside is
    // only named, by its path relative to the workspace, however it was spelled.
    std::vector<std::string> const paths = {
        (outside / "folder").string(), (outside / "missing.csv").string(),
        (outside / "x.csv").string(),  (workspace.dir / "ws-link" / "sub" / "in.txt").string(),
        (outside / "x.csv").string(),  (workspace.ws / "sub" / ".." / "sub" / "in.txt").string(),
        (outside / "pipe").string(),
    };
    auto const entries = copy_paths_into_workspace(*workspace.env, paths);
    ASSERT_TRUE(entries) << entries.error().text();
    Json listed = Json::array();
    for (auto const& entry : *entries)
        listed.push_back(to_json(entry));
    // Entries left out carry the full path as given, unlike the short names of the others. The
    // path is pasted in without escaping, which holds only while the test's paths contain no
    // quotes or backslashes.
    auto const left_out = [](fs::path const& path, std::string const& reason) {
        return R"({"name":")" + path.string() + R"(","copied":false,"leftOut":")" + reason + R"("})";
    };
    EXPECT_EQ(to_compact_json(listed),
              "[" + left_out(outside / "folder", "a folder: folders are not copied") + "," +
                  left_out(outside / "missing.csv", "not found") + "," +
                  R"({"name":"x.csv","copied":true},{"name":"sub/in.txt","copied":false},)"
                  R"({"name":"x-1.csv","copied":true},{"name":"sub/in.txt","copied":false},)" +
                  left_out(outside / "pipe", "not a regular file") + "]");
    EXPECT_EQ(testing::read_text(workspace.ws / "x-1.csv"), "a,b");
    EXPECT_EQ(fs::status(workspace.ws / "x.csv").permissions(), fs::perms(0640));
    // Two files were copied but the root is posted once for the whole call.
    EXPECT_EQ(workspace.hooks.calls(), std::vector<std::string>{"queue " + workspace.ws.string()});

    auto const nothing = copy_paths_into_workspace(*workspace.env, std::vector<std::string>{});
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->empty());
    auto const only_inside = copy_paths_into_workspace(
        *workspace.env, std::vector<std::string>{(workspace.ws / "x.csv").string()});
    ASSERT_TRUE(only_inside);
    // Still the one call from before: neither an empty list nor a file already inside changes the
    // workspace, so nothing is posted.
    EXPECT_EQ(workspace.hooks.calls().size(), 1u);
}

TEST(DeleteWorkspaceFile, deletes_one_plain_file_and_a_link_never_its_target) {
    WritingEnv workspace;
    testing::write_text(workspace.ws / "keep" / "target.txt", "keep");
    testing::write_text(workspace.ws / "read-only.txt", "x");
    // On POSIX systems, removing a file depends on the permissions of its folder, not its own, so
    // this one is expected to go, although a write to such a file is refused.
    fs::permissions(workspace.ws / "read-only.txt", fs::perms(0444));
    fs::create_symlink(workspace.ws / "keep" / "target.txt", workspace.ws / "link.txt");
    struct Case {
        std::string_view name;
        std::string expected;
    };
    std::string const refused = "error: not a workspace file name";
    // Deletion takes a bare name and no path. Two dots in a row are refused even inside
    // "notes..txt", while a single "." passes the name check and fails only because it is a
    // folder. The cases run in order on one workspace, so afterwards only the folder "keep"
    // remains.
    Case const cases[] = {
        {"sub/x.txt", refused},
        {"sub\\x.txt", refused},
        {"..", refused},
        {"notes..txt", refused},
        {"", refused},
        {"missing.txt", "error: file not found"},
        {"keep", "error: not a file"},
        {".", "error: not a file"},
        {"read-only.txt", "ok"},
        {"link.txt", "ok"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(answer_text(delete_workspace_file(*workspace.env, c.name)), c.expected) << c.name;
    EXPECT_EQ(workspace.names_in(workspace.ws), std::vector<std::string>{"keep"});
    EXPECT_EQ(testing::read_text(workspace.ws / "keep" / "target.txt"), "keep");
    // Unlike a write, a successful deletion posts nothing to the hooks.
    EXPECT_TRUE(workspace.hooks.calls().empty());
}

TEST(FileWriteCommands, answer_with_the_json_of_their_bodies) {
    testing::CommandHarness harness;
    // No workspace is set here, so the commands fall back to this folder under the harness root.
    fs::path const ws = harness.root() / "Documents" / "Tamsu";
    // Writes "a.txt" first, so that the two adds have a taken name to number past and get 1 and 2.
    EXPECT_EQ(to_compact_json(*harness.call("write_workspace_file", {{"path", "a.txt"}, {"content", "a"}})),
              "null");
    EXPECT_EQ(
        to_compact_json(*harness.call("add_text_to_workspace", {{"filename", "a.txt"}, {"content", "b"}})),
        R"("a-1.txt")");
    EXPECT_EQ(
        to_compact_json(*harness.call("add_binary_to_workspace", {{"filename", "a.txt"}, {"base64", "Yw"}})),
        R"("a-2.txt")");
    EXPECT_EQ(testing::read_text(ws / "a-2.txt"), "c");
    auto const added =
        harness.call("add_paths_to_workspace", {{"paths", Json::array({(ws / "a.txt").string()})}});
    EXPECT_EQ(to_compact_json(*added), R"([{"name":"a.txt","copied":false}])");
    EXPECT_EQ(to_compact_json(*harness.call("discard_workspace_file", {{"name", "a-1.txt"}})), "null");
    EXPECT_FALSE(fs::exists(ws / "a-1.txt"));
}

} // namespace
} // namespace tamsu
