#include "core/kernels/large_file_probe.h"
#include "core/support/json.h"
#include "core/workspace/locations.h"
#include "core/workspace/shipped_examples.h"
#include "tests/core/workspace/workspace_env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::WorkspaceEnv;
using testing::write_text;

struct ExamplesEnv : WorkspaceEnv {
    // The active workspace is looked up once here, so the path would be out of date if a test
    // switched workspaces later.
    ExamplesEnv() { workspace = MUST(active_workspace_dir(*env)); }
    fs::path workspace;

    // Gives the report or the error as one string, so that a single comparison covers both. The
    // empty last argument leaves the choice of root to the default.
    std::string probe(std::string const& path) const {
        auto const report = run_large_file_probe(*env, path, std::nullopt);
        return report ? *report : "error: " + report.error().text();
    }

    // Copies the real script out of the source resources. It can be called once per environment,
    // since copy_file without options fails when the target exists.
    void ship_the_probe() const {
        fs::create_directories(env->resource_dir / "skills-core" / "large-file");
        fs::copy_file(fs::path(TAMSU_RESOURCES_DIR) / "skills-core" / "large-file" / "large_file_probe.py",
                      env->resource_dir / "skills-core" / "large-file" / "large_file_probe.py");
    }
};

TEST(InstallExample, copies_a_shipped_example_without_replacing_files) {
    ExamplesEnv examples;
    // A recursive copy creates the target folder itself but not its parents, so the resource
    // folder has to be there first.
    fs::create_directories(examples.env->resource_dir);
    fs::copy(fs::path(TAMSU_RESOURCES_DIR) / "examples", examples.env->resource_dir / "examples",
             fs::copy_options::recursive);
    auto const installed = install_example_folder(*examples.env, "climate-trends");
    ASSERT_TRUE(installed) << installed.error().text();
    EXPECT_EQ(*installed, "climate-trends");
    fs::path const folder = examples.workspace / "climate-trends";
    EXPECT_THAT(read_text(folder / "co2_mauna_loa.csv"), ::testing::StartsWith("year,co2_ppm\n"));

    // One file is changed and another removed before the second install. The changed one must
    // survive and the removed one must come back, so the decision is made for each file and not
    // for the folder as a whole.
    write_text(folder / "README.md", "my notes");
    fs::remove(folder / "analysis.md");
    ASSERT_TRUE(install_example_folder(*examples.env, "climate-trends"));
    EXPECT_EQ(read_text(folder / "README.md"), "my notes");
    EXPECT_TRUE(fs::exists(folder / "analysis.md"));

    ASSERT_TRUE(install_example_folder(*examples.env, "airway-dexamethasone"));
    EXPECT_THAT(read_text(examples.workspace / "airway-dexamethasone" / "samples.csv"),
                ::testing::StartsWith("run,cell_line,treatment\n"));
}

TEST(InstallExample, refuses_unknown_missing_and_blocked_examples) {
    ExamplesEnv examples;
    // Names must match exactly, without trimming or a change of case. A name with ".." is refused
    // as unknown before any path is made from it, though nothing is bundled at this point.
    for (std::string const name : {"Climate-Trends", " climate-trends", "../harness", ""})
        EXPECT_EQ(install_example_folder(*examples.env, name).error().text(), "unknown example: " + name);
    EXPECT_EQ(install_example_folder(*examples.env, "climate-trends").error().text(),
              "example not bundled in this build");
    // A plain file under the example's name counts as not bundled, the same as nothing being
    // there.
    write_text(examples.env->resource_dir / "examples" / "climate-trends", "a file, not a folder");
    EXPECT_EQ(install_example_folder(*examples.env, "climate-trends").error().text(),
              "example not bundled in this build");

    write_text(examples.env->resource_dir / "examples" / "airway-dexamethasone" / "samples.csv", "run\n");
    write_text(examples.workspace / "airway-dexamethasone", "a file in the way");
    // Only the start is compared, because the rest of the message depends on what the system
    // reports.
    EXPECT_THAT(install_example_folder(*examples.env, "airway-dexamethasone").error().text(),
                ::testing::StartsWith("example install failed: "));
}

TEST(LargeFileProbe, reports_a_small_csv_through_python) {
    ExamplesEnv examples;
    examples.ship_the_probe();
    // The value column holds 2.5, 3 and an empty cell and is still reported as float, so a missing
    // value does not turn a column into text. The header line is not among the three rows.
    write_text(examples.workspace / "data" / "small.csv", "id,value,label\n1,2.5,a\n2,3,b\n3,,c\n");
    auto const report = parse_json(examples.probe("data/small.csv"));
    ASSERT_TRUE(report) << examples.probe("data/small.csv");
    EXPECT_EQ((*report)["format"], "csv");
    EXPECT_EQ((*report)["num_rows"], 3);
    EXPECT_EQ((*report)["n_columns"], 3);
    EXPECT_EQ(
        to_compact_json((*report)["columns"]),
        R"([{"name":"id","dtype":"int"},{"name":"value","dtype":"float"},{"name":"label","dtype":"str"}])");
}

TEST(LargeFileProbe, refuses_what_it_cannot_probe) {
    ExamplesEnv examples;
    write_text(examples.workspace / "data" / "small.csv", "a\n1\n");
    // This file really exists, so the refusal below comes from its place outside the workspace and
    // not from its absence.
    write_text(examples.workspace.parent_path() / "outside.csv", "a\n");
    EXPECT_EQ(examples.probe("data"), "error: no such file");
    EXPECT_EQ(examples.probe("missing.csv"), "error: file not found");
    EXPECT_EQ(examples.probe("../outside.csv"), "error: path escapes the workspace");
    // The path is good this time, which brings the missing script to light: the path is checked
    // before the script is looked for.
    EXPECT_EQ(examples.probe("data/small.csv"), "error: large-file probe not found");

    // The script is still not shipped, yet the answer is now about the interpreter, so a
    // configured Python is tried before the script is looked for. The stored path is trimmed, as
    // the message shows.
    examples.set_location("python-path.txt", "  /nowhere/python  \n");
    EXPECT_EQ(
        examples.probe("data/small.csv"),
        "error: the configured Python (/nowhere/python) failed to run \u2014 fix or clear the interpreter "
        "path in Settings");
}

TEST(LargeFileProbe, passes_the_output_trimmed_and_a_failure_exactly) {
    ExamplesEnv examples;
    write_text(examples.workspace / "a.csv", "a\n1\n");
    fs::path const script = examples.env->resource_dir / "skills-core" / "large-file" / "large_file_probe.py";
    write_text(script, "import sys\nprint('  {\"size\": 1}  ')\n");
    EXPECT_EQ(examples.probe("a.csv"), "{\"size\": 1}");
    fs::remove(script);
    // On failure the script's error output is passed on unchanged, with its final line break,
    // whereas the normal output above had its surrounding spaces removed.
    write_text(
        script,
        "import sys\nsys.stderr.write('Traceback (most recent call last):\\n  boom\\n')\nsys.exit(1)\n");
    EXPECT_EQ(examples.probe("a.csv"), "error: probe error: Traceback (most recent call last):\n  boom\n");
}

TEST(LargeFileProbe, a_probe_that_does_not_end_is_ended_at_its_time_limit) {
    ExamplesEnv examples;
    write_text(examples.workspace / "a.csv", "a\n1\n");
    write_text(examples.env->resource_dir / "skills-core" / "large-file" / "large_file_probe.py",
               "import time\ntime.sleep(30)\n");
    // The last argument replaces the usual time limit. At 300 ms against a sleep of 30 seconds,
    // the test can end early only if the running script is stopped.
    auto const report =
        run_large_file_probe(*examples.env, "a.csv", std::nullopt, std::chrono::milliseconds(300));
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().text(), "probe failed to run: timed out after 300 ms");
}

} // namespace
} // namespace tamsu
