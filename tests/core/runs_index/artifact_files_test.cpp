/*
 * Checks how the saved versions of a workspace file are listed, compared and located on disk, and
 * which folders count as workspaces. The fixture writes the text file that names the base folder.
 * record() then puts a file into a workspace and records the edit, so repeated calls on one path
 * build up its versions. The tests read those versions back with the artifact functions. Within a
 * test the steps share the same files, so a deletion or edit made early decides what the later
 * checks see.
 */
#include "core/environment/app_env.h"
#include "core/provenance/provenance_recording.h"
#include "core/runs_index/artifact_files.h"
#include "core/runs_index/index_workspaces.h"
#include "core/support/path_text.h"
#include "core/workspace/projects.h"
#include "tests/core/runs_index/runs_index_fixture.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::TempDir;
using testing::write_text;

class ArtifactFiles : public ::testing::Test {
  protected:
    // The member initialisers have already run here, so env exists before the file naming the base
    // folder is written.
    ArtifactFiles() {
        std::filesystem::create_directories(base);
        write_text(dir / "appdata/runtime/base-workspace.txt", base.string());
    }

    // The text must be on disk before the recording call, because the edit passed on carries the
    // path and a few labels but not the content.
    ProvenanceRecord record(std::filesystem::path const& workspace, std::string const& path,
                            std::string const& text) {
        write_text(workspace / path, text);
        return MUST(record_provenance_entry(
            workspace, FileEdit{path, "write", "ses", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
            [] { return std::optional<EnvInfo>(); }, std::nullopt));
    }

    // Declared first because base and env are built from it, and members are initialised in
    // declaration order.
    TempDir dir;
    std::filesystem::path base = dir / "base";
    EnvState env = new_app_env(dir / "appdata", dir / "resources", std::nullopt, "1.0");
};

TEST_F(ArtifactFiles, versions_come_highest_first_and_history_lowest_first) {
    auto const demo = base / "projects/demo";
    // Recording one path three times gives versions 1, 2 and 3.
    for (char const* text : {"one", "two", "three"})
        record(demo, "results/plot.png", text);
    auto const rows = MUST(list_artifact_versions(*env, demo.string(), "results/plot.png"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].version, 3u);
    EXPECT_EQ(rows[2].version, 1u);
    // The history is asked for with the file's absolute path, the listing above with the relative
    // one. Both find the same versions.
    auto const history = MUST(artifact_history(*env, demo.string(), (demo / "results/plot.png").string()));
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].version, 1u);
    EXPECT_EQ(history[2].version, 3u);

    // A deleted copy shows as null; the other fields stay. Absent values are written as null.
    std::filesystem::remove(demo / ".veyra/versions/results/plot.v2.png");
    // Rows run 3, 2, 1, so index 1 is version 2, whose copy was just removed.
    auto const after = MUST(list_artifact_versions(*env, demo.string(), "results/plot.png"));
    EXPECT_FALSE(after[1].snapshot);
    EXPECT_EQ(after[1].session_id, "ses");
    // The closing brace in the expected piece also pins snapshot as the last field of the row.
    std::string const row = to_compact_json(artifact_version_rows_value({after[1]}));
    EXPECT_NE(row.find(R"("model":null,"runId":null,"snapshot":null})"), std::string::npos) << row;
    EXPECT_EQ(artifact_compare(*env, demo.string(), "results/plot.png", 2).error().text(),
              "saved version unavailable");

    // The result is relative to the base folder, not to the workspace, hence the leading
    // projects/demo. The version number goes before the extension.
    EXPECT_EQ(MUST(artifact_snapshot_path(*env, demo.string(), "results/plot.png", 3)),
              "projects/demo/.veyra/versions/results/plot.v3.png");
    // A file never recorded gives an empty list, but asking for one particular version of it is an
    // error.
    EXPECT_TRUE(MUST(list_artifact_versions(*env, demo.string(), "never.txt")).empty());
    EXPECT_EQ(artifact_compare(*env, demo.string(), "never.txt", 0).error().text(), "version not found");
    EXPECT_EQ(list_artifact_versions(*env, demo.string(), "./x").error().text(),
              "path must stay inside the workspace");
}

TEST_F(ArtifactFiles, compare_reads_current_files_up_to_five_million_bytes) {
    std::string const limit(5'000'000, 'x');
    record(base, "big.bin", limit);
    EXPECT_TRUE(MUST(artifact_compare(*env, base.string(), "big.bin", 1)));
    // Same length with only the last byte changed, so the difference can't be found from the size.
    write_text(base / "big.bin", limit.substr(0, limit.size() - 1) + "y");
    EXPECT_FALSE(MUST(artifact_compare(*env, base.string(), "big.bin", 1)));
    // One byte over the limit, 5,000,001 in all, is an error and not a plain "differs".
    write_text(base / "big.bin", limit + "x");
    EXPECT_EQ(artifact_compare(*env, base.string(), "big.bin", 1).error().text(),
              "current file unavailable or too large");
    // Without the current file the comparison fails, yet the saved copy can still be located.
    std::filesystem::remove(base / "big.bin");
    EXPECT_EQ(artifact_compare(*env, base.string(), "big.bin", 1).error().text(), "file not found");
    EXPECT_EQ(MUST(artifact_snapshot_path(*env, base.string(), "big.bin", 1)), ".veyra/versions/big.v1.bin");

    // An altered copy is refused when its path is asked for, while the listing goes on showing it.
    write_text(base / ".veyra/versions/big.v1.bin", "edited");
    EXPECT_EQ(artifact_snapshot_path(*env, base.string(), "big.bin", 1).error().text(),
              "saved version changed");
    EXPECT_EQ(MUST(list_artifact_versions(*env, base.string(), "big.bin"))[0].snapshot->path,
              ".veyra/versions/big.v1.bin");
}

TEST_F(ArtifactFiles, only_registered_workspaces_are_read) {
    std::filesystem::path const outside = dir / "outside";
    std::filesystem::create_directories(outside);
    EXPECT_EQ(artifact_history(*env, (dir / "missing").string(), "a").error().text(),
              "workspace unavailable");
    EXPECT_EQ(artifact_history(*env, outside.string(), "a").error().text(), "workspace is not registered");
    // A link inside the base folder to a folder outside is not registered either.
    std::filesystem::create_directory_symlink(outside, base / "link");
    EXPECT_EQ(artifact_history(*env, (base / "link").string(), "a").error().text(),
              "workspace is not registered");

    // Project metadata under the base whose source path points outside registers that outside
    // folder. The same folder was refused a few lines earlier.
    ProjectMeta meta = new_project_meta("imported");
    meta.source_path = outside.string();
    MUST(write_project_meta(base / "projects/pointer", meta));
    record(outside, "a.txt", "a");
    EXPECT_EQ(MUST(artifact_history(*env, outside.string(), "a.txt")).size(), 1u);
    // Registration lets the history be read, but the saved copy lies outside the base, so no path
    // relative to the base can name it.
    EXPECT_EQ(artifact_snapshot_path(*env, outside.string(), "a.txt", 1).error().text(),
              "saved version is outside the managed base");
    EXPECT_EQ(artifact_env_lockfile(*env, outside.string(), "").error().text(), "invalid lockfile id");
    EXPECT_EQ(artifact_env_lockfile(*env, outside.string(), "abg").error().text(), "invalid lockfile id");
}

TEST(IndexWorkspaces, the_base_its_folders_and_the_projects_and_sessions_inside_are_registered_in_order) {
    TempDir dir;
    auto const base = dir.path();
    for (char const* folder : {"a", ".hidden", "projects/p1", "projects/.p2", "sessions/2024-01-01"})
        std::filesystem::create_directories(base / folder);
    TempDir elsewhere;
    std::filesystem::create_directory_symlink(elsewhere.path(), base / "linked");
    // The folders projects and sessions are not listed themselves, only what they hold. A hidden
    // folder is left out directly under the base but kept under projects, and the linked folder is
    // left out.
    std::vector<std::filesystem::path> const expected = {base, base / "a", base / "projects/.p2",
                                                         base / "projects/p1", base / "sessions/2024-01-01"};
    EXPECT_EQ(list_index_workspaces(base), expected);
}

} // namespace
} // namespace tamsu
