/*
 * Checks how pages of indexed runs are selected, ordered and counted, starting from log files on
 * disk. Most tests append lines to a workspace log in a temporary folder; the fixture's page
 * helper then opens the index, ingests the logs and runs one query, so a line has to be added
 * before the page that should show it. One test goes through query_runs_index to see an ingest
 * fail, and another inserts a row by SQL. Queries are built as structs or parsed from JSON text,
 * and both forms end in query_run_page.
 */
#include "core/runs/run_recording.h"
#include "core/runs_index/index_ingest.h"
#include "core/runs_index/indexed_query.h"
#include "core/runs_index/run_query.h"
#include "core/runs_index/runs_index_db.h"
#include "tests/core/runs_index/runs_index_fixture.h"

#include <gtest/gtest.h>
#include <map>

namespace tamsu {
namespace {

using testing::append_text;
using testing::run_line;
using testing::TempDir;

class RunsQuery : public ::testing::Test {
  protected:
    // The log sits in a workspace folder below the base, while the index lives in the base's own
    // .veyra folder; the ingest is given the base and has to find the log from there.
    void add(std::string const& line) { append_text(dir / "ws/.veyra/runs.jsonl", line + "\n"); }

    // Opens and ingests anew on each call, so a test that asks for several pages also shows that
    // repeated ingests do not count a line twice.
    RunPage page(RunQuery const& query) {
        auto database = MUST(open_runs_index(dir.path()));
        MUST(ingest_run_logs(database, dir.path()));
        auto result = query_run_page(database, query);
        // EXPECT is used because ASSERT cannot return from a function with a result; a failed
        // query is reported and the test goes on with an empty page.
        EXPECT_TRUE(result) << result.error().text();
        return result ? std::move(*result) : RunPage{};
    }

    static RunQuery json_query(char const* text) { return MUST(parse_run_query_text(text)); }

    TempDir dir;
};

// Keeps the order of the page, so comparing the list checks sorting as well as membership.
std::vector<std::string> ids(RunPage const& page) {
    std::vector<std::string> list;
    for (auto const& row : page.rows)
        list.push_back(row.run_id);
    return list;
}

TEST_F(RunsQuery, an_empty_index_answers_an_empty_page_without_next) {
    RunPage const empty = page({});
    // The exact text also fixes the key order, and shows that next is left out when absent while
    // the facets stay as empty arrays.
    EXPECT_EQ(to_compact_json(run_page_value(empty)),
              R"({"rows":[],"total":0,"facets":{"status":[],"surface":[]}})");
}

// A run retried at once, or two panes running one script, start in the same millisecond: each is
// a run of its own in every query, the failed one as much as the one that passed.
TEST_F(RunsQuery, two_runs_of_one_command_started_together_are_both_queried) {
    FinishedRun run;
    run.command = "python train.py";
    run.started_at = 1'700'000'000'000;
    run.ended_at = *run.started_at + 5;
    run.status = "ok";
    // append_run_record chooses the id and returns it in the record. The two calls differ in
    // status alone, so command and start time cannot be what keeps the ids apart.
    auto const passed = append_run_record(dir / "ws", run, std::nullopt);
    run.status = "error";
    auto const failed = append_run_record(dir / "ws", run, std::nullopt);
    ASSERT_TRUE(passed && failed);
    EXPECT_NE(passed->record.run_id, failed->record.run_id);

    RunPage const all = page({});
    EXPECT_EQ(all.total, 2u);
    RunQuery only_failed;
    only_failed.status = "error";
    // Had the index merged the two runs, this filter would find nothing or the wrong id.
    EXPECT_EQ(ids(page(only_failed)), std::vector<std::string>{failed->record.run_id});
}

// A full disk or another writer holding the index must not turn every read into an error: the
// page answers from what was indexed and says why the newest runs may be missing.
TEST_F(RunsQuery, an_ingest_that_fails_answers_what_was_indexed_with_the_reason) {
    add(run_line("old", 1));
    // Called three times: to build the index, while another connection blocks writes, and after
    // the block is gone. Unlike page, it leaves ingest and query to query_runs_index, where a
    // failed ingest becomes a note on the answer.
    auto const indexed = [&] {
        return query_runs_index(dir.path(),
                                [](sqlite::Database& database) { return query_run_page(database, {}); });
    };
    ASSERT_TRUE(indexed());
    add(run_line("new", 2));
    // A second connection takes SQLite's write lock. The index is in WAL mode, so reads still
    // work, but the ingest cannot store the line just added.
    auto writer = MUST(sqlite::Database::open(dir / ".veyra/runs.db"));
    MUST(writer.execute("BEGIN IMMEDIATE"));

    auto const answer = indexed();
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_EQ(ids(*answer), std::vector<std::string>{"old"});
    ASSERT_TRUE(answer->not_indexed);
    EXPECT_NE(answer->not_indexed->find("locked"), std::string::npos) << *answer->not_indexed;
    EXPECT_EQ(to_compact_json(run_page_value(*answer)).find(R"("notIndexed":)") != std::string::npos, true);

    MUST(writer.execute("COMMIT"));
    // With the lock released the same call picks up the waiting line, and the reason from the
    // failed round does not linger.
    auto const caught_up = indexed();
    ASSERT_TRUE(caught_up);
    EXPECT_EQ(ids(*caught_up), (std::vector<std::string>{"new", "old"}));
    EXPECT_FALSE(caught_up->not_indexed);
}

// Integer division gives r0 to r3 the ts 100, r4 to r7 101, and r8 and r9 102. The pages are then
// r9 r8 r7, r6 r5 r4, r3 r2 r1 and r0, so the first cut falls inside the group of 101 and the
// third inside that of 100.
TEST_F(RunsQuery, the_cursor_pages_through_every_run_across_equal_ts) {
    // Ten runs over three timestamps: pages of three must cut inside groups of equal ts.
    for (int i = 0; i < 10; ++i)
        add(run_line("r" + std::to_string(i), static_cast<std::uint64_t>(100 + i / 4)));
    RunQuery query;
    query.limit = 3;
    std::vector<std::string> seen;
    int pages = 0;
    while (true) {
        RunPage const current = page(query);
        // The total counts what the filters match and ignores the cursor, so it does not shrink
        // from page to page.
        EXPECT_EQ(current.total, 10u);
        auto const page_ids = ids(current);
        seen.insert(seen.end(), page_ids.begin(), page_ids.end());
        ++pages;
        if (!current.next)
            break;
        // Both halves must move together. After the first page ends at r7, a cursor on ts alone
        // could not tell r7 from r6, r5 and r4, which share its ts, and would skip or repeat them.
        query.before_ts = current.next->ts;
        query.before_rowid = current.next->rowid;
    }
    EXPECT_EQ(pages, 4);
    // Newest first; equal ts by rowid, the later line first.
    EXPECT_EQ(seen, (std::vector<std::string>{"r9", "r8", "r7", "r6", "r5", "r4", "r3", "r2", "r1", "r0"}));

    // Half a cursor is no cursor.
    query.before_rowid.reset();
    // before_ts still holds the last cursor's value, yet the first page comes back.
    EXPECT_EQ(ids(page(query)), (std::vector<std::string>{"r9", "r8", "r7"}));
}

TEST_F(RunsQuery, page_sizes_are_brought_into_one_to_two_hundred) {
    for (int i = 0; i < 250; ++i)
        add(run_line("r" + std::to_string(i), static_cast<std::uint64_t>(i)));
    struct Case {
        char const* query;
        std::size_t rows;
    };
    // A missing or null limit gives 50, zero is raised to 1, and 250 and 1000 are cut to 200. With
    // 250 runs stored even the largest page leaves some over, so next is expected in each case.
    for (Case const test : {Case{"{}", 50}, Case{R"({"limit":0})", 1}, Case{R"({"limit":1000})", 200},
                            Case{R"({"limit":null})", 50}, Case{R"({"limit":250})", 200}}) {
        SCOPED_TRACE(test.query);
        RunPage const current = page(json_query(test.query));
        EXPECT_EQ(current.rows.size(), test.rows);
        EXPECT_TRUE(current.next);
    }
    // Exactly a page of matches leaves no next.
    RunQuery all;
    all.limit = 200;
    // The bound is inclusive: the ts values run from 0 to 249, and 50 to 249 makes exactly 200
    // matches.
    all.since_ts = 50;
    EXPECT_EQ(page(all).rows.size(), 200u);
    EXPECT_FALSE(page(all).next);
}

TEST_F(RunsQuery, malformed_queries_are_refused_while_unknown_keys_and_arrays_read) {
    // Two of the numbers lie one past a type's range: 4294967296 is 2^32 and 9223372036854775808
    // is 2^63. The array has ten entries, one more than the positional form takes, and the last
    // two texts hold a repeated key and trailing characters.
    for (char const* text :
         {R"({"limit":-1})", R"({"limit":2.5})", R"({"limit":4294967296})", R"({"search":5})",
          R"({"sinceTs":"1"})", R"({"sinceTs":9223372036854775808})", R"("query")", "5",
          R"([null,null,null,null,null,null,null,null,1,2])", R"({"limit":1,"limit":2})", R"({} x)"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_run_query_text(text));
    }
    EXPECT_EQ(parse_run_query_text(R"("q")").error().text(),
              "invalid type: string \"q\", expected struct RunQuery");
    // In the array form the position decides the field: search is first, status second, since_ts
    // sixth and limit ninth.
    RunQuery const positional = json_query(R"(["x","ok",null,null,null,5,null,null,7])");
    EXPECT_EQ(positional.search, "x");
    EXPECT_EQ(positional.status, "ok");
    EXPECT_EQ(positional.since_ts, 5);
    EXPECT_EQ(positional.limit, 7u);
    EXPECT_EQ(json_query(R"({"whatever":[1],"runId":"r"})").run_id, "r");
}

TEST_F(RunsQuery, filters_narrow_rows_total_and_the_other_facet_but_not_their_own) {
    add(run_line("a", 1, "ok", "local", "ses-1"));
    add(run_line("b", 2, "ok", "remote"));
    add(run_line("c", 3, "error", "local"));
    add(run_line("d", 4, "error")); // no surface: stored as "local"
    add(run_line("e", 5, " ok", "remote"));
    RunQuery query;
    query.status = "error";
    RunPage const errors = page(query);
    EXPECT_EQ(ids(errors), (std::vector<std::string>{"d", "c"}));
    EXPECT_EQ(errors.total, 2u);
    std::map<std::string, std::uint32_t> statuses;
    // Compared as a map because ok and error tie at two, so their order is not what is tested. The
    // status facet ignores the status filter, which is why ok still appears beside error.
    for (auto const& facet : errors.facets.status)
        statuses[facet.value] = facet.count;
    EXPECT_EQ(statuses, (std::map<std::string, std::uint32_t>{{"ok", 2}, {"error", 2}, {" ok", 1}}));
    EXPECT_EQ(errors.facets.status.back().value, " ok");
    ASSERT_EQ(errors.facets.surface.size(), 1u);
    EXPECT_EQ(errors.facets.surface[0].value, "local");
    // The surface facet does follow the status filter: c and d are the two errors, both local, and
    // remote drops out.
    EXPECT_EQ(errors.facets.surface[0].count, 2u);

    struct Case {
        char const* query;
        std::vector<std::string> ids;
    };
    // Status is matched with its leading space intact, while search is trimmed and ignores case,
    // so " SES-1 " finds ses-1. Blank strings count as no filter, and sinceTs 4 includes the run
    // at 4.
    for (Case const& test :
         {Case{R"({"status":" ok"})", {"e"}},
          Case{R"({"search":"   ","status":"","surface":"","sessionId":"","runId":""})",
               {"e", "d", "c", "b", "a"}},
          Case{R"({"search":" SES-1 "})", {"a"}}, Case{R"({"sinceTs":4})", {"e", "d"}},
          Case{R"({"runId":"b"})", {"b"}}, Case{R"({"sessionId":"ses-1","surface":"local"})", {"a"}}}) {
        SCOPED_TRACE(test.query);
        EXPECT_EQ(ids(page(json_query(test.query))), test.ids);
    }
}

TEST_F(RunsQuery, null_and_empty_values_are_two_facet_entries) {
    add(run_line("a", 1, "ok", ""));
    // The connection is held here instead of calling page, so the query runs on the hand-made row
    // without another ingest in between.
    auto database = MUST(open_runs_index(dir.path()));
    MUST(ingest_run_logs(database, dir.path()));
    // A row without a surface can only come from outside the ingest, which always stores one.
    MUST(database.execute("INSERT INTO runs(run_id,ts,status,surface,json) VALUES('n',2,'ok',NULL,'{}')"));
    RunPage const current = MUST(query_run_page(database, {}));
    // Both entries print as an empty string, so a reader of the facets cannot merge them by value
    // without losing a count.
    ASSERT_EQ(current.facets.surface.size(), 2u);
    EXPECT_EQ(current.facets.surface[0].value, "");
    EXPECT_EQ(current.facets.surface[1].value, "");
    // The unreadable stored line is counted but not returned.
    EXPECT_EQ(current.total, 2u);
    EXPECT_EQ(ids(current), (std::vector<std::string>{"a"}));
}

TEST_F(RunsQuery, a_search_keeps_its_like_wildcards_and_is_bound_not_spliced) {
    add(run_line("x50y", 1));
    add(run_line("other", 2));
    // No stored text contains a percent sign, so x50y is found only because the sign acts as a
    // wildcard after 50.
    EXPECT_EQ(ids(page(json_query(R"({"search":"50%"})"))), (std::vector<std::string>{"x50y"}));
    // Spliced into the SQL, this text would make the condition true for both runs; bound as a
    // value it is merely a string that matches neither.
    EXPECT_EQ(ids(page(json_query(R"({"search":"' OR 1=1 --"})"))), std::vector<std::string>{});
    EXPECT_EQ(ids(page(json_query(R"({"status":"ok' OR '1'='1"})"))), std::vector<std::string>{});
}

} // namespace
} // namespace tamsu
