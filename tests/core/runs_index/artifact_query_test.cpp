/*
 * Checks the query that gathers recorded files from the workspaces of one base folder into a page
 * of rows with a total. record() appends provenance lines to a workspace's log, and query() sends
 * JSON text through the parser and on to query_artifacts, so most checks cover both steps. Refused
 * scopes are set directly on the query object instead, which leaves the parser out of it.
 */
#include "core/environment/app_env.h"
#include "core/runs_index/artifact_query.h"
#include "core/support/path_text.h"
#include "core/workspace/projects.h"
#include "tests/core/runs_index/runs_index_fixture.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::append_text;
using testing::provenance_line;
using testing::TempDir;
using testing::write_text;

class ArtifactsQuery : public ::testing::Test {
  protected:
    ArtifactsQuery() {
        std::filesystem::create_directories(base);
        write_text(dir / "appdata/runtime/base-workspace.txt", base.string());
    }

    // Only the log line is written, never the file it names, so a test can choose version and time
    // freely.
    void record(std::filesystem::path const& workspace, std::string const& path, std::uint32_t version,
                std::uint64_t ts, std::string const& tool = "write") {
        append_text(workspace / ".veyra/provenance.jsonl", provenance_line(path, version, ts, tool) + "\n");
    }

    // A failed query marks the test as failed and hands back an empty page, so the caller can go
    // on without touching a missing value.
    ArtifactPage query(char const* json) {
        auto page = query_artifacts(*env, MUST(parse_artifact_query_text(json)));
        EXPECT_TRUE(page) << page.error().text();
        return page ? std::move(*page) : ArtifactPage{};
    }

    TempDir dir;
    std::filesystem::path base = dir / "base";
    EnvState env = new_app_env(dir / "appdata", dir / "resources", std::nullopt, "1.0");
};

// Keeps the row order, so comparing one list checks both which rows were selected and how they
// were sorted.
std::vector<std::string> paths(ArtifactPage const& page) {
    std::vector<std::string> list;
    for (auto const& row : page.rows)
        list.push_back(row.path);
    return list;
}

TEST_F(ArtifactsQuery, each_file_shows_its_latest_version_newest_first_with_its_base_relative_path) {
    // With nothing recorded the answer is an empty page, not an error.
    EXPECT_EQ(to_compact_json(artifact_page_value(query("{}"))), R"({"rows":[],"total":0})");
    // Five lines name three files, since the same path in the base and in the demo project counts
    // twice. The base's plot.png appears once, as version 3 with the tool of that last line.
    record(base, "results/plot.png", 1, 10);
    record(base, "results/plot.png", 2, 20);
    record(base, "results/plot.png", 3, 30, "edit");
    record(base / "projects/demo", "data/x.csv", 1, 30);
    record(base / "projects/demo", "results/plot.png", 1, 5);
    ArtifactPage const page = query("{}");
    EXPECT_EQ(page.total, 3u);
    ASSERT_EQ(page.rows.size(), 3u);
    // Equal ts: by workspace, then path.
    EXPECT_EQ(page.rows[0].workspace, platform_string_to_text(base));
    EXPECT_EQ(page.rows[0].version, 3u);
    EXPECT_EQ(page.rows[0].tool, "edit");
    EXPECT_EQ(page.rows[0].base_rel, "results/plot.png");
    EXPECT_EQ(page.rows[1].base_rel, "projects/demo/data/x.csv");
    EXPECT_EQ(page.rows[2].workspace, platform_string_to_text(base / "projects/demo"));
    // The page's unset third member leaves no key in the JSON, whereas unset fields of a row are
    // written as null.
    EXPECT_EQ(
        to_compact_json(artifact_page_value(ArtifactPage{{page.rows[1]}, 1, std::nullopt})),
        R"({"rows":[{"workspace":")" + page.rows[1].workspace +
            R"(","path":"data/x.csv","baseRel":"projects/demo/data/x.csv","version":1,"ts":30,"tool":"write",)"
            R"("sessionId":null,"model":null,"runId":null}],"total":1})");
}

TEST_F(ArtifactsQuery, search_workspace_scope_limit_and_offset_select_rows) {
    // The time equals the file number, so File4 is the newest of the five, and notes.txt at 100
    // comes before them all.
    for (int i = 0; i < 5; ++i)
        record(base / "projects/demo", "Data/File" + std::to_string(i) + ".csv", 1,
               static_cast<std::uint64_t>(i));
    record(base / "sessions/2024-01-01", "notes.txt", 1, 100);
    std::string const demo = platform_string_to_text(base / "projects/demo");
    // The total counts the matches before limit and offset cut the page: limit 2 with offset 1
    // gives two rows out of a total of 5.
    struct Case {
        std::string query;
        std::vector<std::string> paths;
        std::uint32_t total;
    };
    // Search text is trimmed and ignores case, and "demo" finds nothing because the workspace's
    // own folder is not searched. A blank search or empty workspace filters nothing. A scope wins
    // over the workspace given beside it, and its backslashes, inner dots and trailing slashes are
    // evened out. Limit 0 still gives one row, and an array supplies the fields by position,
    // search first.
    Case const cases[] = {
        {R"({"search":"  file3 "})", {"Data/File3.csv"}, 1},
        {R"({"search":"   "})",
         {"notes.txt", "Data/File4.csv", "Data/File3.csv", "Data/File2.csv", "Data/File1.csv",
          "Data/File0.csv"},
         6},
        {R"({"search":"demo"})", {}, 0},
        {R"({"workspace":")" + demo + R"(","limit":2,"offset":1})", {"Data/File3.csv", "Data/File2.csv"}, 5},
        {R"({"workspace":""})",
         {"notes.txt", "Data/File4.csv", "Data/File3.csv", "Data/File2.csv", "Data/File1.csv",
          "Data/File0.csv"},
         6},
        {R"({"workspace":"/nowhere"})", {}, 0},
        {R"({"scope":"projects\\demo","workspace":"/nowhere","limit":0})", {"Data/File4.csv"}, 5},
        {R"({"scope":"projects/./demo//"})",
         {"Data/File4.csv", "Data/File3.csv", "Data/File2.csv", "Data/File1.csv", "Data/File0.csv"},
         5},
        {R"({"offset":6})", {}, 6},
        {R"(["file1",null,null,10])", {"Data/File1.csv"}, 1},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.query);
        ArtifactPage const page = query(test.query.c_str());
        EXPECT_EQ(paths(page), test.paths);
        EXPECT_EQ(page.total, test.total);
    }
}

TEST_F(ArtifactsQuery, bad_scopes_and_malformed_queries_are_refused) {
    // A leading "./" is refused although a dot further inside a scope is accepted, as the cases of
    // the previous test show.
    for (char const* scope : {"", ".", "./projects", "projects/../x", "/projects", "C:/x", "\\projects"}) {
        SCOPED_TRACE(scope);
        ArtifactQuery query;
        query.scope = scope;
        auto const page = query_artifacts(*env, query);
        // Has to stop the test on failure, because the next line reads the error, which only a
        // refused query has.
        ASSERT_FALSE(page);
        EXPECT_EQ(page.error().text(), "invalid artifact scope");
    }
    // This scope is well formed but its folder does not exist, so the message differs from the one
    // above.
    ArtifactQuery unregistered;
    unregistered.scope = "projects/missing";
    EXPECT_EQ(query_artifacts(*env, unregistered).error().text(), "workspace unavailable");
    // 4294967296 is one more than an unsigned 32-bit number can hold. The others are a negative, a
    // fraction, an array with too many entries, a wrong type, a repeated key and a value that is
    // neither object nor array.
    for (char const* text :
         {R"({"limit":-1})", R"({"limit":1.5})", R"({"limit":4294967296})", R"([1,2,3,4,5,6])",
          R"({"search":1})", R"({"search":"a","search":"b"})", "true"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_artifact_query_text(text));
    }
    // An empty array is a valid query that leaves the limit unset.
    EXPECT_EQ(parse_artifact_query_text("[]")->limit, std::nullopt);
}

TEST_F(ArtifactsQuery, a_project_imported_in_place_is_indexed_without_a_base_relative_path) {
    // Lies beside the base folder, not in it, so only the project metadata written below makes it
    // a workspace.
    std::filesystem::path const outside = dir / "elsewhere";
    std::filesystem::create_directories(outside);
    ProjectMeta meta = new_project_meta("outside");
    meta.source_path = outside.string();
    MUST(write_project_meta(base / "projects/pointer", meta));
    record(outside, "a.txt", 1, 1);
    ArtifactPage const page = query("{}");
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0].base_rel, std::nullopt);
}

} // namespace
} // namespace tamsu
