#include "core/provenance/provenance_index.h"

#include "core/support/files.h"
#include "core/support/hashing.h"
#include "core/support/sqlite.h"
#include "core/support/unique_fd.h"
#include "core/workspace/locations.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {

namespace {

constexpr std::int64_t index_schema = 1;
// How much of the log is read at a time, and the longest line held to be parsed; a longer one is
// no record of ours and is passed over unread.
constexpr std::size_t chunk_size = 4u << 20;
constexpr std::size_t longest_line = 64u << 20;
// The bytes before the indexed end that must still be there for the index to be the log's.
constexpr std::uint64_t tail_size = 256;

constexpr char schema_batch[] =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS lines(offset INTEGER PRIMARY KEY,"
    " length INTEGER NOT NULL, path TEXT NOT NULL, version INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS lines_of_path ON lines(path, version, offset);";

struct OpenLog {
    UniqueFd fd;
    struct stat facts {};
};

Error log_error(std::filesystem::path const& log, int error) {
    return Error("cannot read " + log.string() + ": " + std::strerror(error));
}

// The log, open for reading; none when there is none yet.
Result<std::optional<OpenLog>> open_log(std::filesystem::path const& log) {
    OpenLog open;
    open.fd = UniqueFd(::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!open.fd) {
        if (errno == ENOENT)
            return std::optional<OpenLog>();
        if (errno == ELOOP)
            return not_a_regular_file_error(log);
        return log_error(log, errno);
    }
    if (::fstat(open.fd.get(), &open.facts) != 0)
        return log_error(log, errno);
    if (!S_ISREG(open.facts.st_mode))
        return not_a_regular_file_error(log);
    return std::optional<OpenLog>(std::move(open));
}

Result<std::string> read_at(int fd, std::uint64_t offset, std::size_t length,
                            std::filesystem::path const& log) {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        ssize_t const got =
            ::pread(fd, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return log_error(log, errno);
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

using LineVisitor = std::function<void(std::uint64_t offset, std::string_view line)>;

// Visits the lines of the log's bytes from `from` to `to` in pieces, each line once with where it
// starts. A last line without its line feed is still visited; the answer is where the complete
// lines end, so that line is read again once it is finished.
Result<std::uint64_t> scan_lines(int fd, std::uint64_t from, std::uint64_t to,
                                 std::filesystem::path const& log, LineVisitor const& visit) {
    std::string line;
    std::uint64_t line_start = from;
    bool too_long = false;
    std::uint64_t at = from;
    while (at < to) {
        std::string const chunk =
            TRY(read_at(fd, at, static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size, to - at)), log));
        if (chunk.empty())
            break;
        std::string_view rest(chunk);
        while (!rest.empty()) {
            std::size_t const end = rest.find('\n');
            std::string_view const piece = rest.substr(0, end);
            if (!too_long && line.size() + piece.size() <= longest_line)
                line += piece;
            else {
                too_long = true;
                line.clear();
            }
            if (end == std::string_view::npos)
                break;
            if (!too_long)
                visit(line_start, line);
            line.clear();
            too_long = false;
            line_start = at + static_cast<std::uint64_t>(rest.data() - chunk.data()) + end + 1;
            rest.remove_prefix(end + 1);
        }
        at += chunk.size();
    }
    if (!too_long && !line.empty())
        visit(line_start, line);
    return line_start;
}

std::int64_t tail_hash(std::string_view bytes) {
    return std::bit_cast<std::int64_t>(siphash13(0x70726f76656e616eULL, 0x6365696e646578ULL, bytes));
}

Result<std::int64_t> tail_hash_before(int fd, std::uint64_t end, std::filesystem::path const& log) {
    std::uint64_t const start = end - std::min(end, tail_size);
    return tail_hash(TRY(read_at(fd, start, static_cast<std::size_t>(end - start), log)));
}

Result<std::int64_t> meta(sqlite::Database& database, std::string_view key) {
    auto statement = TRY(database.prepare("SELECT value FROM meta WHERE key=?1"));
    TRY(statement.bind(1, key));
    if (TRY(statement.step()) == sqlite::Step::Done)
        return -1;
    return statement.integer(0);
}

Result<void> set_meta(sqlite::Database& database, std::string_view key, std::int64_t value) {
    auto statement = TRY(database.prepare("INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)"));
    TRY(statement.bind(1, key));
    TRY(statement.bind(2, value));
    TRY(statement.step());
    return {};
}

// Whether the index was made from this very log, up to where it reached: the same file, at least
// that long, the same bytes just before that point.
Result<bool> index_matches(sqlite::Database& database, OpenLog const& log,
                           std::filesystem::path const& shown) {
    std::int64_t const schema = TRY(meta(database, "schema"));
    std::int64_t const device = TRY(meta(database, "device"));
    std::int64_t const inode = TRY(meta(database, "inode"));
    if (schema != index_schema || device != static_cast<std::int64_t>(log.facts.st_dev) ||
        inode != static_cast<std::int64_t>(log.facts.st_ino))
        return false;
    std::int64_t const covered = TRY(meta(database, "covered"));
    if (covered < 0 || covered > log.facts.st_size)
        return false;
    std::int64_t const tail = TRY(meta(database, "tail"));
    return tail == TRY(tail_hash_before(log.fd.get(), static_cast<std::uint64_t>(covered), shown));
}

// Brings the index up to the log's end in one write transaction: lines it has not seen are read,
// and an index that is not this log's is emptied and made again from the start.
Result<void> catch_up(sqlite::Database& database, OpenLog const& log, std::filesystem::path const& shown) {
    auto transaction = TRY(sqlite::Transaction::begin(database, sqlite::TransactionKind::Immediate));
    std::uint64_t covered = 0;
    if (TRY(index_matches(database, log, shown)))
        covered = static_cast<std::uint64_t>(TRY(meta(database, "covered")));
    else
        TRY(database.execute("DELETE FROM lines; DELETE FROM meta;"));
    auto const size = static_cast<std::uint64_t>(log.facts.st_size);
    if (covered == size && covered > 0)
        return transaction.commit();
    // An unfinished last line was indexed for the moment; it is read again with what follows it.
    auto drop = TRY(database.prepare("DELETE FROM lines WHERE offset >= ?1"));
    TRY(drop.bind(1, static_cast<std::int64_t>(covered)));
    TRY(drop.step());
    auto insert = TRY(database.prepare(
        "INSERT OR REPLACE INTO lines(offset, length, path, version) VALUES(?1, ?2, ?3, ?4)"));
    auto const insert_record = [&](std::uint64_t offset, std::string_view line,
                                   ProvenanceRecord const& record) -> Result<void> {
        TRY(insert.bind(1, static_cast<std::int64_t>(offset)));
        TRY(insert.bind(2, static_cast<std::int64_t>(line.size())));
        TRY(insert.bind(3, std::string_view(record.path)));
        TRY(insert.bind(4, static_cast<std::int64_t>(record.version)));
        TRY(insert.step());
        return insert.reset();
    };
    Result<void> inserted;
    LineVisitor const visit = [&](std::uint64_t offset, std::string_view line) {
        if (!inserted)
            return;
        if (auto const record = parse_provenance_record(line))
            inserted = insert_record(offset, line, *record);
    };
    std::uint64_t const reached = TRY(scan_lines(log.fd.get(), covered, size, shown, visit));
    TRY(inserted);
    TRY(set_meta(database, "schema", index_schema));
    TRY(set_meta(database, "device", static_cast<std::int64_t>(log.facts.st_dev)));
    TRY(set_meta(database, "inode", static_cast<std::int64_t>(log.facts.st_ino)));
    TRY(set_meta(database, "covered", static_cast<std::int64_t>(reached)));
    std::int64_t const tail = TRY(tail_hash_before(log.fd.get(), reached, shown));
    TRY(set_meta(database, "tail", tail));
    return transaction.commit();
}

void remove_index(std::filesystem::path const& index) {
    std::error_code ignored;
    for (char const* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(index.string() + suffix, ignored);
}

Result<sqlite::Database> open_synced_once(std::filesystem::path const& index, OpenLog const& log,
                                          std::filesystem::path const& shown) {
    // Only a file of our own is opened: a link planted in its place is never written through.
    std::error_code error;
    auto const type = std::filesystem::symlink_status(index, error).type();
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found)
        return Error("provenance index is no regular file");
    auto database = TRY(sqlite::Database::open(index));
    TRY(database.set_busy_timeout(sqlite::busy_timeout_ms));
    TRY(database.pragma("journal_mode", "WAL"));
    TRY(database.pragma("synchronous", "NORMAL"));
    TRY(database.execute(schema_batch));
    TRY(catch_up(database, log, shown));
    return database;
}

// The index, up to date with the log; a damaged one is made again once.
Result<sqlite::Database> open_synced(std::filesystem::path const& workspace, OpenLog const& log) {
    auto const index = provenance_index_path(workspace);
    auto const shown = provenance_log_path(workspace);
    auto database = open_synced_once(index, log, shown);
    if (database)
        return database;
    if (auto const damaged = sqlite::is_damaged_database(index); damaged && *damaged) {
        remove_index(index);
        return open_synced_once(index, log, shown);
    }
    return database;
}

// The parsed line at `offset`, when it is a record of `path` at `version`.
Result<std::optional<ProvenanceRecord>> record_at(OpenLog const& log, std::filesystem::path const& shown,
                                                  std::int64_t offset, std::int64_t length,
                                                  std::string const& path, std::int64_t version) {
    auto const line = TRY(
        read_at(log.fd.get(), static_cast<std::uint64_t>(offset), static_cast<std::size_t>(length), shown));
    auto record = parse_provenance_record(line);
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
    auto select = TRY(
        database.prepare("SELECT offset, length, version FROM lines WHERE path=?1 ORDER BY version, offset"));
    TRY(select.bind(1, std::string_view(relative)));
    std::vector<ProvenanceRecord> records;
    while (TRY(select.step()) == sqlite::Step::Row) {
        std::int64_t const offset = TRY(select.integer(0));
        std::int64_t const length = TRY(select.integer(1));
        std::int64_t const version = TRY(select.integer(2));
        auto record = TRY(record_at(log, shown, offset, length, relative, version));
        if (!record)
            return std::optional<std::vector<ProvenanceRecord>>();
        records.push_back(std::move(*record));
    }
    return std::optional<std::vector<ProvenanceRecord>>(std::move(records));
}

Result<void> forget_index(sqlite::Database& database) {
    return database.execute("DELETE FROM meta");
}

Result<std::vector<ProvenanceRecord>> records_by_scan(OpenLog const& log, std::filesystem::path const& shown,
                                                      std::string const& relative) {
    std::vector<ProvenanceRecord> records;
    TRY(scan_lines(log.fd.get(), 0, static_cast<std::uint64_t>(log.facts.st_size), shown,
                   [&](std::uint64_t, std::string_view line) {
                       auto record = parse_provenance_record(line);
                       if (record && record->path == relative)
                           records.push_back(std::move(*record));
                   }));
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
    auto log = TRY(open_log(shown));
    if (!log)
        return std::vector<ProvenanceRecord>();
    if (auto database = open_synced(workspace, *log)) {
        auto listed = records_by_index(*database, *log, shown, relative);
        if (listed && *listed)
            return std::move(**listed);
        if (listed)
            (void)forget_index(*database);
    }
    return records_by_scan(*log, shown, relative);
}

Result<std::map<std::string, std::uint32_t>>
highest_provenance_versions(std::filesystem::path const& workspace, std::vector<std::string> const& paths) {
    std::map<std::string, std::uint32_t> highest;
    for (auto const& path : paths)
        highest[path] = 0;
    auto const shown = provenance_log_path(workspace);
    auto log = TRY(open_log(shown));
    if (!log)
        return highest;
    if (auto database = open_synced(workspace, *log)) {
        auto const answered = [&]() -> Result<void> {
            auto select = TRY(database->prepare("SELECT MAX(version) FROM lines WHERE path=?1"));
            for (auto& [path, version] : highest) {
                TRY(select.bind(1, std::string_view(path)));
                if (TRY(select.step()) == sqlite::Step::Row && !select.is_null(0))
                    version = static_cast<std::uint32_t>(TRY(select.integer(0)));
                TRY(select.reset());
            }
            return {};
        }();
        if (answered)
            return highest;
        for (auto& entry : highest)
            entry.second = 0;
    }
    TRY(scan_lines(log->fd.get(), 0, static_cast<std::uint64_t>(log->facts.st_size), shown,
                   [&](std::uint64_t, std::string_view line) {
                       auto const record = parse_provenance_record(line);
                       if (!record)
                           return;
                       if (auto found = highest.find(record->path); found != highest.end())
                           found->second = std::max(found->second, record->version);
                   }));
    return highest;
}

} // namespace tamsu
