#include "core/snapshots/git_snapshot.h"
#include "core/snapshots/repository_program_switches.h"
#include "tests/core/snapshots/git_test_helpers.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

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
    git(work, {"config", "filter.Odd.name.required", "true"});
    git(work, {"config", "filter.proc.process", program.string()});
    git(work, {"config", "commit.gpgSign", "true"});
    git(work, {"config", "gpg.program", program.string()});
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
    EXPECT_EQ(git(work, {"-c", "core.fsmonitor=false", "cat-file", "blob", ref + ":notes.txt"}), "raw text");
}

TEST(ForeignRepository, every_configured_driver_is_switched_off_by_its_full_name) {
    auto const switches = repository_program_switches("filter.lfs.clean\nfilter.lfs.smudge\n"
                                                      "filter.Odd.name.required\ndiff.pdf.textconv\n"
                                                      "merge.ours.driver\nfilter.broken\n");
    auto const has = [&](std::string const& setting) {
        for (std::size_t i = 0; i + 1 < switches.size(); ++i) {
            if (switches[i] == "-c" && switches[i + 1] == setting)
                return true;
        }
        return false;
    };
    for (char const* setting :
         {"core.fsmonitor=false", "core.hooksPath=/dev/null", "diff.external=", "commit.gpgSign=false",
          "filter.lfs.clean=", "filter.lfs.smudge=", "filter.lfs.process=", "filter.lfs.required=false",
          "filter.Odd.name.clean=", "filter.Odd.name.process=", "diff.pdf.textconv=", "diff.pdf.command=",
          "merge.ours.driver="})
        EXPECT_TRUE(has(setting)) << setting;
    EXPECT_FALSE(has("filter..clean=")) << "a name without a driver names none";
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
    auto const status_before = git(dir.path(), {"status", "--porcelain"});
    auto const index_before = read_text(dir / ".git" / "index");

    ::testing::internal::CaptureStderr();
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
    EXPECT_EQ(notes, "workspace snapshot: " + (dir / "analysis").string() + " lies inside the repository " +
                         fs::canonical(dir.path()).string() + "; no snapshots are taken there\n")
        << "said once";
}

} // namespace
} // namespace tamsu
