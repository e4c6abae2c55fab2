/*
 * Keeps a table of each run's line offset and second, and answers pages of runs from it without
 * reading the log. `open_log_index` is given the table layout and the callback that turns one log
 * line into a row; the queries then work on the database it returns.
 */
#include "core/runs/run_log_index.h"

#include "core/runs/run_log_offsets.h"
#include "core/runs/run_record.h"

#include <memory>

namespace tamsu {

namespace {

constexpr char lines_table[] =
    "CREATE TABLE IF NOT EXISTS lines(offset INTEGER PRIMARY KEY, ts INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS lines_newest ON lines(ts DESC, offset);";

Result<LogLineIndexer> line_indexer(sqlite::Database& database) {
    // Prepared once and shared with the returned callback, which binds it anew for each line. The
    // offset is the primary key, so a line indexed again replaces its row instead of failing or
    // counting twice.
    auto insert = std::make_shared<sqlite::Statement>(
        TRY(database.prepare("INSERT OR REPLACE INTO lines(offset, ts) VALUES(?1, ?2)")));
    return LogLineIndexer([insert](std::uint64_t offset, std::string_view line) -> Result<void> {
        auto const record = parse_run_record(line_at(line));
        // A line that holds no record gets no row and is no error, so one bad line does not stop
        // the indexing.
        if (!record)
            return {};
        TRY(insert->bind(1, static_cast<std::int64_t>(offset)));
        TRY(insert->bind(2, static_cast<std::int64_t>(record->ts)));
        TRY(insert->step());
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        return insert->reset();
    });
}

LogIndexKind const index_kind{1, lines_table, "DELETE", longest_run_line, line_indexer};

} // namespace

Result<sqlite::Database> open_run_log_index(std::filesystem::path const& log, OpenLogFile const& file) {
    // The log runs.jsonl gets runs-offsets.db, so each log in the folder has its own index.
    auto const index = log.parent_path() / (log.stem().string() + "-offsets.db");
    return open_log_index(index, file, log, index_kind);
}

Result<std::uint64_t> indexed_run_count(sqlite::Database& database) {
    return log_index_lines(database);
}

Result<std::vector<IndexedRun>>
indexed_runs_after(sqlite::Database& database, std::optional<RunsAfter> const& after, std::uint64_t most) {
    // After second 50 at offset 300 come (50, 400) and then (49, 0), but not (50, 300) or (51,
    // 10). The limit is ?3 in both texts, so one bind below serves either.
    auto select =
        TRY(database.prepare(after ? "SELECT ts, offset FROM lines WHERE ts < ?1 OR (ts = ?1 AND offset > ?2)"
                                     " ORDER BY ts DESC, offset LIMIT ?3"
                                   : "SELECT ts, offset FROM lines ORDER BY ts DESC, offset LIMIT ?3"));
    if (after) {
        TRY(select.bind(1, static_cast<std::int64_t>(after->ts)));
        TRY(select.bind(2, after->offset));
    }
    TRY(select.bind(3, static_cast<std::int64_t>(most)));
    std::vector<IndexedRun> runs;
    while (TRY(select.step()) == sqlite::Step::Row)
        runs.push_back({static_cast<std::uint64_t>(TRY(select.integer(0))),
                        static_cast<std::uint64_t>(TRY(select.integer(1)))});
    return runs;
}

} // namespace tamsu
