/*
 * Answers which provenance records a file has and which version is the highest for each of several
 * files. The log holds the records; a SQLite table beside it notes only offset, length, path and
 * version of the lines that parse. Both queries open the log, bring the index up to date and ask
 * it, and they read through the log itself when the index cannot be opened or its answer fails.
 * The index therefore saves time but holds nothing that the log does not.
 */
#include "core/provenance/provenance_index.h"

#include "core/support/log_index.h"
#include "core/workspace/locations.h"

#include <algorithm>
#include <memory>

namespace tamsu {

namespace {

constexpr std::int64_t index_schema = 1;
// The longest line held to be parsed; a longer one is no record of ours and is passed over unread.
constexpr std::size_t longest_line = 64u << 20;

// The offset identifies a line, so there is one row per line. The second index starts with path
// and then version, which lets SQLite find the highest version, or list a file's rows in order,
// without sorting.
constexpr char lines_table[] = "CREATE TABLE IF NOT EXISTS lines(offset INTEGER PRIMARY KEY,"
                               " length INTEGER NOT NULL, path TEXT NOT NULL, version INTEGER NOT NULL);"
                               "CREATE INDEX IF NOT EXISTS lines_of_path ON lines(path, version, offset);";

using OpenLog = OpenLogFile;

Result<LogLineIndexer> line_indexer(sqlite::Database& database) {
    // Prepared once and reused for each line. The shared pointer keeps the statement alive as long
    // as the returned function or a copy of it.
    auto insert = std::make_shared<sqlite::Statement>(TRY(database.prepare(
        "INSERT OR REPLACE INTO lines(offset, length, path, version) VALUES(?1, ?2, ?3, ?4)")));
    return LogLineIndexer([insert](std::uint64_t offset, std::string_view line) -> Result<void> {
        auto const record = parse_provenance_record(line);
        if (!record)
            return {};
        TRY(insert->bind(1, static_cast<std::int64_t>(offset)));
        TRY(insert->bind(2, static_cast<std::int64_t>(line.size())));
        TRY(insert->bind(3, std::string_view(record->path)));
        TRY(insert->bind(4, static_cast<std::int64_t>(record->version)));
        TRY(insert->step());
        // SQLite takes new bindings only after a reset, so the statement is made ready for the
        // next line.
        return insert->reset();
    });
}

// The line limit is the same one the scans below use, so the index and a scan skip the same lines.
LogIndexKind const index_kind{index_schema, lines_table, "WAL", longest_line, line_indexer};

// The index, up to date with the log.
Result<sqlite::Database> open_synced(std::filesystem::path const& workspace, OpenLog const& log) {
    return open_log_index(provenance_index_path(workspace), log, provenance_log_path(workspace), index_kind);
}

// The parsed line at `offset`, when it is a record of `path` at `version`.
Result<std::optional<ProvenanceRecord>> record_at(OpenLog const& log, std::filesystem::path const& shown,
                                                  std::int64_t offset, std::int64_t length,
                                                  std::string const& path, std::int64_t version) {
    auto const line = TRY(read_log_bytes(log.fd.get(), static_cast<std::uint64_t>(offset),
                                         static_cast<std::size_t>(length), shown));
    auto record = parse_provenance_record(line);
    // Guards against a row that points at other bytes than it was made from. A failed read is an
    // error, while a line that does not fit the row gives an empty optional.
    if (!record || record->path != path || record->version != version)
        return std::optional<ProvenanceRecord>();
    return record;
}

// The file's records by the index; none when a line is not what the index says, which means the
// index is not the log's after all.
Result<std::optional<std::vector<ProvenanceRecord>>> records_by_index(sqlite::Database& database,
                                                                      OpenLog const& log,
                                                                      std::filesystem::path const& shown,
                                                                      std::string const& relative) {
    // Offset as second key puts records of equal version in log order, the same order that the
    // stable sort in records_by_scan gives.
    auto select = TRY(
        database.prepare("SELECT offset, length, version FROM lines WHERE path=?1 ORDER BY version, offset"));
    TRY(select.bind(1, std::string_view(relative)));
    std::vector<ProvenanceRecord> records;
    while (TRY(select.step()) == sqlite::Step::Row) {
        std::int64_t const offset = TRY(select.integer(0));
        std::int64_t const length = TRY(select.integer(1));
        std::int64_t const version = TRY(select.integer(2));
        auto record = TRY(record_at(log, shown, offset, length, relative, version));
        // One wrong row discards the whole list, since the rows that do fit cannot show whether
        // others are missing.
        if (!record)
            return std::optional<std::vector<ProvenanceRecord>>();
        records.push_back(std::move(*record));
    }
    // An empty list here means that the file has no records, which differs from the empty optional
    // above.
    return std::optional<std::vector<ProvenanceRecord>>(std::move(records));
}

Result<std::vector<ProvenanceRecord>> records_by_scan(OpenLog const& log, std::filesystem::path const& shown,
                                                      std::string const& relative) {
    std::vector<ProvenanceRecord> records;
    TRY(scan_log_lines(log.fd.get(), 0, static_cast<std::uint64_t>(log.facts.st_size), longest_line, shown,
                       [&](std::uint64_t, std::string_view line) {
                           auto record = parse_provenance_record(line);
                           if (record && record->path == relative)
                               records.push_back(std::move(*record));
                       }));
    // The log need not be in version order: versions 1, 3, 2 are listed as 1, 2, 3, and equal ones
    // stay as they were read.
    std::stable_sort(
        records.begin(), records.end(),
        [](ProvenanceRecord const& a, ProvenanceRecord const& b) { return a.version < b.version; });
    return records;
}

} // namespace

std::filesystem::path provenance_index_path(std::filesystem::path const& workspace) {
    return workspace_data_dir(workspace) / "provenance-index.db";
}

Result<std::vector<ProvenanceRecord>> indexed_provenance_records(std::filesystem::path const& workspace,
                                                                 std::string const& relative) {
    auto const shown = provenance_log_path(workspace);
    auto log = TRY(open_log_file(shown));
    if (!log)
        return std::vector<ProvenanceRecord>();
    if (auto database = open_synced(workspace, *log)) {
        auto listed = records_by_index(*database, *log, shown, relative);
        if (listed && *listed)
            return std::move(**listed);
        // The query worked but its rows did not fit the log, so the index is dropped. After a
        // failed query it is left alone. Either way the scan below gives the answer, so the
        // outcome of dropping it does not matter.
        if (listed)
            (void)forget_log_index(*database);
    }
    return records_by_scan(*log, shown, relative);
}

Result<std::map<std::string, std::uint32_t>>
highest_provenance_versions(std::filesystem::path const& workspace, std::vector<std::string> const& paths) {
    std::map<std::string, std::uint32_t> highest;
    // Each path asked for is in the answer, with 0 when it has no record. Repeated paths share one
    // entry.
    for (auto const& path : paths)
        highest[path] = 0;
    auto const shown = provenance_log_path(workspace);
    auto log = TRY(open_log_file(shown));
    if (!log)
        return highest;
    if (auto database = open_synced(workspace, *log)) {
        // The lambda confines the early return of TRY, so that a failing index query leads to the
        // scan and not out of the function.
        auto const answered = [&]() -> Result<void> {
            auto select = TRY(database->prepare("SELECT MAX(version) FROM lines WHERE path=?1"));
            for (auto& [path, version] : highest) {
                TRY(select.bind(1, std::string_view(path)));
                // MAX over no rows still gives one row, holding null; the check keeps the 0 set
                // above.
                if (TRY(select.step()) == sqlite::Step::Row && !select.is_null(0))
                    version = static_cast<std::uint32_t>(TRY(select.integer(0)));
                TRY(select.reset());
            }
            return {};
        }();
        if (answered)
            return highest;
        // The loop may have failed halfway. The scan only ever raises a number, so one left over
        // from the index could otherwise survive as too high.
        for (auto& entry : highest)
            entry.second = 0;
    }
    TRY(scan_log_lines(log->fd.get(), 0, static_cast<std::uint64_t>(log->facts.st_size), longest_line, shown,
                       [&](std::uint64_t, std::string_view line) {
                           auto const record = parse_provenance_record(line);
                           if (!record)
                               return;
                           // Records of files not asked for are ignored. Taking the maximum makes
                           // the order in the log irrelevant: 1, 3, 2 gives 3.
                           if (auto found = highest.find(record->path); found != highest.end())
                               found->second = std::max(found->second, record->version);
                       }));
    return highest;
}

} // namespace tamsu
