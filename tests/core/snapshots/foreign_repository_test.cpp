/*
 * Tests that snapshotting a repository made by someone else starts none of the programs its
 * configuration, attributes or hooks name, and that repositories the snapshots must stay out of
 * are left unchanged. Tests that plant programs share one scheme: write_program installs a script
 * that leaves a trace in a marker file, the repository is set up to call it, snapshot_workspace
 * runs, and an absent marker shows that no script started. One test needs no git and checks
 * directly the settings that switch programs off and how they enter the environment. The others
 * read the outcome back through git.
 */
#include "core/snapshots/git_snapshot.h"
#include "core/snapshots/repository_program_settings.h"
#include "tests/core/snapshots/git_test_helpers.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// The script appends its name to the marker, then copies its input to its output. As a clean
// filter it would pass a file on unchanged, so the stored content alone could not show that it
// ran; the marker does. The marker path stands in single quotes inside the script, so it must not
// contain one itself.
void write_program(fs::path const& path, fs::path const& marker, std::string_view name) {
    write_text(path, "#!/bin/sh\necho " + std::string(name) + " >> '" + marker.string() + "'\ncat\n");
    fs::permissions(path, fs::perms::owner_all);
}

// A repository someone else made, whose configuration, attributes and hooks each run a program.
TEST(ForeignRepository, a_snapshot_runs_none_of_the_repositorys_programs) {
    TempDir dir;
    fs::path const work = dir / "work";
    fs::path const marker = dir / "marker";
    fs::path const program = dir / "program.sh";
    write_program(program, marker, "ran");
    git(dir.path(), {"init", "-q", "work"});
    git(work, {"config", "core.fsmonitor", program.string()});
    git(work, {"config", "filter.Odd.name.clean", program.string()});
    // Git refuses to add a file whose required filter has no working command, so emptying the
    // command alone would make the snapshot fail; the required flag has to be off too.
    git(work, {"config", "filter.Odd.name.required", "true"});
    git(work, {"config", "filter.proc.process", program.string()});
    git(work, {"config", "commit.gpgSign", "true"});
    git(work, {"config", "gpg.program", program.string()});
    // Git starts these hooks when it writes an index, moves a ref and makes a commit. Each script
    // writes its own hook's name, so the failure message below tells which one ran.
    for (char const* hook : {"post-index-change", "reference-transaction", "pre-commit"})
        write_program(work / ".git" / "hooks" / hook, marker, hook);
    write_text(work / ".gitattributes", "*.txt filter=Odd.name\n*.dat filter=proc\n");
    write_text(work / "notes.txt", "raw text\n");
    write_text(work / "table.dat", "1,2\n");

    auto committed = snapshot_workspace(work, "Snapshot workspace changes");

    ASSERT_TRUE(committed) << committed.error().text();
    EXPECT_TRUE(*committed);
    EXPECT_FALSE(fs::exists(marker)) << read_text(marker);
    auto const ref = "refs/veyra/snapshots/" + git(work, {"symbolic-ref", "--short", "HEAD"});
    // The helper trims the final newline, so the stored "raw text\n" reads back as "raw text".
    EXPECT_EQ(git(work, {"-c", "core.fsmonitor=false", "cat-file", "blob", ref + ":notes.txt"}), "raw text");
}

// Names git's "-c" would split at their first "=", quoted names, and a work tree set elsewhere:
// the snapshot still holds the workspace's own files, converted by nothing.
TEST(ForeignRepository, driver_names_with_equals_signs_and_a_work_tree_elsewhere_change_nothing) {
    // Each case's arm runs once the repository and notes.txt exist and just before the snapshot,
    // and changes only the configuration and attributes.
    struct Case {
        char const* name;
        std::function<void(fs::path const& work, fs::path const& elsewhere, std::string const& program)> arm;
    };
    Case const cases[] = {
        {"clean filter x=y",
         [](fs::path const& work, fs::path const&, std::string const& program) {
             // Given as "-c filter.x=y.clean=", this name would be read as the key "filter.x" with
             // the value "y.clean=", and the real filter would stay on.
             git(work, {"config", "filter.x=y.clean", program});
             write_text(work / ".gitattributes", "*.txt filter=x=y\n");
         }},
        {"process filter a=b",
         [](fs::path const& work, fs::path const&, std::string const& program) {
             git(work, {"config", "filter.a=b.process", program});
             git(work, {"config", "filter.a=b.required", "true"});
             write_text(work / ".gitattributes", "*.txt filter=a=b\n");
         }},
        {"textconv driver d=e and a quoted name",
         [](fs::path const& work, fs::path const&, std::string const& program) {
             // Git runs a textconv program to show a diff and a clean filter to add a file. The
             // attribute line below ties notes.txt to both drivers, so either use would leave a
             // marker.
             git(work, {"config", "diff.d=e.textconv", program});
             git(work, {"config", "filter.q\"t.clean", program});
             write_text(work / ".gitattributes", "*.txt diff=d=e filter=q\"t\n");
         }},
        {"core.worktree elsewhere",
         [](fs::path const& work, fs::path const& elsewhere, std::string const&) {
             // A snapshot that obeyed this setting would take its files from the other folder and
             // hold theirs.txt instead of notes.txt.
             git(work, {"config", "core.worktree", elsewhere.string()});
         }},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.name);
        TempDir dir;
        fs::path const work = dir / "work";
        fs::path const elsewhere = dir / "elsewhere";
        fs::path const marker = dir / "marker";
        write_program(dir / "program.sh", marker, "ran");
        git(dir.path(), {"init", "-q", "work"});
        write_text(elsewhere / "theirs.txt", "not ours\n");
        write_text(work / "notes.txt", "raw text\n");
        each.arm(work, elsewhere, (dir / "program.sh").string());
        // The three driver cases write a .gitattributes and the work tree case does not, which
        // decides the file list expected below.
        bool const has_attributes = fs::exists(work / ".gitattributes");

        auto committed = snapshot_workspace(work, "Snapshot workspace changes");

        ASSERT_TRUE(committed) << committed.error().text();
        EXPECT_TRUE(*committed);
        EXPECT_FALSE(fs::exists(marker)) << read_text(marker);
        // A managed .gitignore here would mean the snapshot had written into the folder
        // core.worktree points at.
        EXPECT_FALSE(fs::exists(elsewhere / ".gitignore"));
        auto const ref = "refs/veyra/snapshots/" + git(work, {"symbolic-ref", "--short", "HEAD"});
        EXPECT_EQ(git(work, {"ls-tree", "--name-only", ref}),
                  has_attributes ? ".gitattributes\nnotes.txt" : "notes.txt");
        EXPECT_EQ(git(work, {"cat-file", "blob", ref + ":notes.txt"}), "raw text");
    }
}

TEST(ForeignRepository, every_configured_driver_is_switched_off_by_its_full_name) {
    using namespace std::string_view_literals;
    // The input is a list of configuration names, each ended by a NUL. The sv suffix keeps the
    // length of the whole literal; as a plain C string it would end after "filter.lfs.clean".
    auto const settings = repository_program_settings("filter.lfs.clean\0filter.lfs.smudge\0"
                                                      "filter.Odd.name.required\0diff.pdf.textconv\0"
                                                      "merge.ours.driver\0filter.broken\0filter.x=y.clean\0"
                                                      "diff.a\nb.textconv\0"sv);
    auto const has = [&](std::string const& key, std::string const& value) {
        return std::ranges::find(settings, ConfigSetting{key, value}) != settings.end();
    };
    // One configured variable is enough to switch off its whole driver: "filter.Odd.name.required"
    // alone must also give empty clean and process commands. The driver name is what lies between
    // the first and the last dot, here "Odd.name", and it may hold dots, equals signs or a
    // newline.
    std::pair<char const*, char const*> const expected[] = {
        {"core.fsmonitor", "false"},     {"core.hooksPath", "/dev/null"},  {"diff.external", ""},
        {"commit.gpgSign", "false"},     {"filter.lfs.clean", ""},         {"filter.lfs.smudge", ""},
        {"filter.lfs.process", ""},      {"filter.lfs.required", "false"}, {"filter.Odd.name.clean", ""},
        {"filter.Odd.name.process", ""}, {"diff.pdf.textconv", ""},        {"diff.pdf.command", ""},
        {"merge.ours.driver", ""},       {"filter.x=y.clean", ""},         {"filter.x=y.process", ""},
        {"diff.a\nb.textconv", ""},
    };
    for (auto const& [key, value] : expected)
        EXPECT_TRUE(has(key, value)) << key;
    // "filter.broken" has a single dot, so nothing lies between a first and a last one; taking
    // that as an empty driver name would produce this key.
    EXPECT_FALSE(has("filter..clean", "")) << "a name without a driver names none";

    platform::Environment environment;
    environment.set("GIT_CONFIG_KEY_99", "left over");
    // Git reads the pairs GIT_CONFIG_KEY_n and GIT_CONFIG_VALUE_n for n from 0 up to one below
    // GIT_CONFIG_COUNT. Name and value travel in separate variables, so an equals sign in a name
    // cannot split it.
    set_config_variables(environment, settings);
    EXPECT_EQ(environment.get("GIT_CONFIG_COUNT"), std::to_string(settings.size()));
    EXPECT_EQ(environment.get("GIT_CONFIG_KEY_0"), "core.fsmonitor");
    EXPECT_EQ(environment.get("GIT_CONFIG_VALUE_0"), "false");
}

// git's own refusal of a repository that another user owns, whose configuration it would read.
TEST(ForeignRepository, a_repository_another_user_owns_is_still_refused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can hand a folder to another user";
    TempDir dir;
    fs::path const work = dir / "work";
    fs::path const marker = dir / "marker";
    write_program(dir / "program.sh", marker, "ran");
    git(dir.path(), {"init", "-q", "work"});
    git(work, {"config", "core.fsmonitor", (dir / "program.sh").string()});
    write_text(work / "notes.txt", "raw text\n");
    passwd const* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // The iterator yields what is inside the folder but not the folder itself, which is why work
    // gets its own call afterwards. lchown changes a symbolic link rather than its target.
    for (auto const& entry : fs::recursive_directory_iterator(work))
        ASSERT_EQ(::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::lchown(work.c_str(), nobody->pw_uid, nobody->pw_gid), 0);

    auto committed = snapshot_workspace(work, "Snapshot workspace changes");

    ASSERT_FALSE(committed);
    // The refusal must reach the caller in git's own words, and git must give it before it acts on
    // core.fsmonitor, so the marker stays absent.
    EXPECT_NE(committed.error().text().find("dubious ownership"), std::string::npos)
        << committed.error().text();
    EXPECT_FALSE(fs::exists(marker));
}

// A workspace that is a folder of the user's own repository: the outer repository is the user's.
TEST(ForeignRepository, a_workspace_inside_a_repository_leaves_it_exactly_as_it_was) {
    TempDir dir;
    git(dir.path(), {"init", "-q"});
    write_text(dir / "README", "r\n");
    git(dir.path(), {"add", "README"});
    git(dir.path(), {"commit", "-q", "-m", "mine"});
    write_text(dir / "analysis" / "fit.py", "print(1)\n");
    write_text(dir / "staged.txt", "s\n");
    git(dir.path(), {"add", "staged.txt"});
    // Git's status may itself refresh the index file, so the index bytes are read after it.
    auto const status_before = git(dir.path(), {"status", "--porcelain"});
    auto const index_before = read_text(dir / ".git" / "index");

    ::testing::internal::CaptureStderr();
    // The file changes in each round, so an answer of false cannot come from unchanged content.
    // The outer status stays the same because it lists the untracked analysis folder as a whole.
    for (int round = 0; round < 3; ++round) {
        write_text(dir / "analysis" / "fit.py", "print(" + std::to_string(round) + ")\n");
        auto committed = snapshot_workspace(dir / "analysis", "Snapshot workspace changes");
        ASSERT_TRUE(committed) << committed.error().text();
        EXPECT_FALSE(*committed);
    }
    auto const notes = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(fs::exists(dir / "analysis" / ".git"));
    EXPECT_FALSE(fs::exists(dir / "analysis" / ".gitignore"));
    EXPECT_EQ(git(dir.path(), {"status", "--porcelain"}), status_before);
    EXPECT_EQ(read_text(dir / ".git" / "index"), index_before);
    EXPECT_EQ(git(dir.path(), {"for-each-ref", "refs/veyra"}), "");
    // The comparison covers all of the captured output, so a second notice from the later rounds
    // would fail it. The workspace appears as it was passed in, the repository with its symbolic
    // links resolved.
    EXPECT_EQ(notes, "workspace snapshot: " + (dir / "analysis").string() + " lies inside the repository " +
                         fs::canonical(dir.path()).string() + "; no snapshots are taken there\n")
        << "said once";
}

} // namespace
} // namespace tamsu
