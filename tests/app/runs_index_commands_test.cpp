/*
 * Checks the run and artifact queries against logs written by hand, with no recording command
 * involved. The fixture registers a base workspace, each test appends lines to the .veyra logs of
 * a project below it, and the first query has to pick them up without a separate indexing call.
 * Replies are mostly compared as exact JSON text, so field order and null fields count too.
 */
#include "core/support/path_text.h"
#include "tests/core/runs_index/runs_index_fixture.h"
#include "tests/support/command_harness.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::append_text;
using testing::CommandHarness;
using testing::provenance_line;
using testing::run_line;
using testing::write_text;

class RunsIndexCommands : public ::testing::Test {
  protected:
    // The base has to be named in the app data before the first command, as projects are found
    // through it.
    RunsIndexCommands() {
        std::filesystem::create_directories(base);
        write_text(harness.app_data_dir() / "runtime/base-workspace.txt", base.string());
    }

    CommandHarness harness;
    std::filesystem::path base = harness.root() / "base";
};

TEST_F(RunsIndexCommands, queries_ingest_the_logs_and_answer_pages) {
    append_text(base / "projects/demo/.veyra/runs.jsonl",
                run_line("r1", 1) + "\n" + run_line("r2", 2, "error") + "\n");
    append_text(base / "projects/demo/.veyra/provenance.jsonl", provenance_line("out.csv", 1, 2) + "\n");

    // The query is sent as a positional array: null leaves the first field unset and the second
    // filters by status.
    auto const runs = harness.call("query_runs_cmd", {{"query", Json::array({nullptr, "error"})}});
    ASSERT_TRUE(runs) << runs.error().text();
    // Only r2 matches, so total is 1. The status facet ignores its own filter and still counts the
    // ok run, while the surface facet respects it and counts one.
    EXPECT_EQ(to_compact_json(*runs),
              R"({"rows":[)" + run_line("r2", 2, "error") +
                  R"(],"total":1,"facets":{"status":[{"value":"error","count":1},)"
                  R"({"value":"ok","count":1}],"surface":[{"value":"local","count":1}]}})");
    // Page sizes of a query object are checked before the body runs.
    EXPECT_NE(harness.call("query_runs_cmd", {{"query", {{"limit", 2.5}}}})
                  .error()
                  .text()
                  .find("invalid args `query`"),
              std::string::npos);

    auto const artifacts = harness.call("query_artifacts_cmd", {{"query", {{"scope", "projects/demo"}}}});
    ASSERT_TRUE(artifacts) << artifacts.error().text();
    EXPECT_EQ((*artifacts)["total"], 1);
    // The log line says out.csv; the reply puts the project folder in front, giving a path
    // relative to the base.
    EXPECT_EQ((*artifacts)["rows"][0]["baseRel"], "projects/demo/out.csv");
    EXPECT_EQ(harness.call("query_artifacts_cmd", {{"query", {{"scope", "../x"}}}}).error().text(),
              "invalid artifact scope");
}

TEST_F(RunsIndexCommands, per_file_commands_answer_for_a_registered_workspace) {
    auto const demo = base / "projects/demo";
    append_text(demo / ".veyra/provenance.jsonl",
                provenance_line("a.txt", 1, 1) + "\n" + provenance_line("a.txt", 2, 2) + "\n");
    Json const args = {{"workspace", demo.string()}, {"path", "a.txt"}};
    auto const versions = harness.call("artifact_versions_cmd", args);
    ASSERT_TRUE(versions) << versions.error().text();
    EXPECT_EQ(
        to_compact_json(*versions),
        R"([{"version":2,"ts":2,"tool":"write","sessionId":null,"model":null,"runId":null,"snapshot":null},)"
        R"({"version":1,"ts":1,"tool":"write","sessionId":null,"model":null,"runId":null,"snapshot":null}])");
    // History returns the log lines unchanged and oldest first, the reverse of the versions reply
    // above.
    EXPECT_EQ(to_compact_json(*harness.call("artifact_history_cmd", args)),
              "[" + provenance_line("a.txt", 1, 1) + "," + provenance_line("a.txt", 2, 2) + "]");
    Json compare = args;
    // The log holds versions 1 and 2, so 0 matches neither.
    compare["version"] = 0;
    EXPECT_EQ(harness.call("artifact_compare_cmd", compare).error().text(), "version not found");
    EXPECT_EQ(harness.call("artifact_snapshot_path_cmd", compare).error().text(), "version not found");
    // rfind from position 0 returns 0 only when the text starts with this prefix; the rest of the
    // message is left open.
    EXPECT_EQ(harness.call("artifact_env_lockfile_cmd", {{"workspace", demo.string()}, {"hash", "AB"}})
                  .error()
                  .text()
                  .rfind("lockfile unavailable: ", 0),
              0u);
    // The harness root exists but is the parent of the base, so it does not count as registered.
    EXPECT_EQ(harness.call("artifact_history_cmd", {{"workspace", harness.root().string()}, {"path", "a"}})
                  .error()
                  .text(),
              "workspace is not registered");
}

} // namespace
} // namespace tamsu
