/*
 * Keeps an SQLite index of an append-style log in step with the log itself, reading just the part
 * added since the last time. A caller opens the log first, then passes it on to get a synced
 * database; each opening compares the stored `meta` values with the log and either continues from
 * the covered offset or starts over. The scanner hands lines to an indexer supplied by the caller,
 * which fills the `lines` table. The covered offset stops at the start of an unfinished last line,
 * so that line is read again later.
 */
#include "core/support/log_index.h"

#include "core/support/files.h"
#include "core/support/hashing.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tamsu {

namespace {

// How much of the log is read at a time.
constexpr std::size_t chunk_size = 4u << 20;
// The bytes before the indexed end that must still be there for the index to be the log's.
constexpr std::uint64_t tail_size = 256;

constexpr char meta_table[] =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);";

Error log_error(std::filesystem::path const& log, int error) {
    return Error("cannot read " + log.string() + ": " + std::strerror(error));
}

// SQLite integers are signed, so the unsigned hash is stored with its bits unchanged. Other key
// constants would make kept tails mismatch and their indexes be built anew.
std::int64_t tail_hash(std::string_view bytes) {
    return std::bit_cast<std::int64_t>(siphash13(0x70726f76656e616eULL, 0x6365696e646578ULL, bytes));
}

// Near the start of the log fewer bytes are hashed: an end of 1000 takes bytes 744 to 999, an end
// of 100 takes bytes 0 to 99, and an end of 0 hashes nothing.
Result<std::int64_t> tail_hash_before(int fd, std::uint64_t end, std::filesystem::path const& log) {
    std::uint64_t const start = end - std::min(end, tail_size);
    return tail_hash(TRY(read_log_bytes(fd, start, static_cast<std::size_t>(end - start), log)));
}

// A missing key reads as -1. A tail hash may be -1 too, so absence is judged by the other keys.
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

// How many lines are indexed from `offset` on.
Result<std::int64_t> lines_from(sqlite::Database& database, std::uint64_t offset) {
    auto count = TRY(database.prepare("SELECT COUNT(*) FROM lines WHERE offset >= ?1"));
    TRY(count.bind(1, static_cast<std::int64_t>(offset)));
    TRY(count.step());
    return count.integer(0);
}

// Whether the index was made from this very log, up to where it reached: the same file, at least
// that long, the same bytes just before that point.
Result<bool> index_matches(sqlite::Database& database, OpenLogFile const& log,
                           std::filesystem::path const& shown, std::int64_t schema) {
    std::int64_t const kept_schema = TRY(meta(database, "schema"));
    std::int64_t const device = TRY(meta(database, "device"));
    std::int64_t const inode = TRY(meta(database, "inode"));
    if (kept_schema != schema || device != static_cast<std::int64_t>(log.facts.st_dev) ||
        inode != static_cast<std::int64_t>(log.facts.st_ino))
        return false;
    // Both a missing value (-1) and a log now shorter than the indexed part rule the index out,
    // before any bytes are read for the hash.
    std::int64_t const covered = TRY(meta(database, "covered"));
    if (covered < 0 || covered > log.facts.st_size)
        return false;
    std::int64_t const tail = TRY(meta(database, "tail"));
    return tail == TRY(tail_hash_before(log.fd.get(), static_cast<std::uint64_t>(covered), shown));
}

// Brings the index up to the log's end in one write transaction: lines it has not seen are read,
// and an index that is not this log's is emptied and made again from the start.
Result<void> catch_up(sqlite::Database& database, OpenLogFile const& log, std::filesystem::path const& shown,
                      LogIndexKind const& kind) {
    // The write lock is taken before `meta` is read, so no other writer can change the index
    // between the check and the update.
    auto transaction = TRY(sqlite::Transaction::begin(database, sqlite::TransactionKind::Immediate));
    std::uint64_t covered = 0;
    std::int64_t kept = 0; // lines indexed; -1 when not counted yet
    if (TRY(index_matches(database, log, shown, kind.schema))) {
        covered = static_cast<std::uint64_t>(TRY(meta(database, "covered")));
        kept = TRY(meta(database, "lines"));
    } else
        TRY(database.execute("DELETE FROM lines; DELETE FROM meta;"));
    auto const size = static_cast<std::uint64_t>(log.facts.st_size);
    // An empty log does not leave here, so its identity is still recorded below; neither does an
    // index without a line count, which is then counted.
    if (covered == size && covered > 0 && kept >= 0)
        return transaction.commit();
    // An unfinished last line was indexed for the moment; it is read again with what follows it.
    std::int64_t const dropped = TRY(lines_from(database, covered));
    // Without this the unfinished line would be indexed a second time when the scan starts again
    // at its offset.
    auto drop = TRY(database.prepare("DELETE FROM lines WHERE offset >= ?1"));
    TRY(drop.bind(1, static_cast<std::int64_t>(covered)));
    TRY(drop.step());
    LogLineIndexer const index_line = TRY(kind.indexer(database));
    Result<void> indexed;
    std::uint64_t const reached = TRY(scan_log_lines(log.fd.get(), covered, size, kind.longest_line, shown,
                                                     [&](std::uint64_t offset, std::string_view line) {
                                                         // The first failure is kept and later lines are
                                                         // passed over; the scan itself still runs to its
                                                         // end, and the failure is returned after it.
                                                         if (indexed)
                                                             indexed = index_line(offset, line);
                                                     }));
    TRY(indexed);
    std::int64_t const added = TRY(lines_from(database, kept < 0 ? 0 : covered));
    // With 10 lines kept, the unfinished one dropped and 3 added, the count is 10 - 1 + 3 = 12.
    // Without a kept count, `added` already covers the whole table.
    TRY(set_meta(database, "lines", kept < 0 ? added : kept - dropped + added));
    TRY(set_meta(database, "schema", kind.schema));
    TRY(set_meta(database, "device", static_cast<std::int64_t>(log.facts.st_dev)));
    TRY(set_meta(database, "inode", static_cast<std::int64_t>(log.facts.st_ino)));
    // This is the start of an unfinished line, not the log's size, when the last line has no line
    // end yet.
    TRY(set_meta(database, "covered", static_cast<std::int64_t>(reached)));
    std::int64_t const tail = TRY(tail_hash_before(log.fd.get(), reached, shown));
    TRY(set_meta(database, "tail", tail));
    return transaction.commit();
}

// The companion files go too: SQLite could apply a leftover journal to a new database of the same
// name.
void remove_index(std::filesystem::path const& index) {
    std::error_code ignored;
    for (char const* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(index.string() + suffix, ignored);
}

Result<sqlite::Database> open_synced_once(std::filesystem::path const& index, OpenLogFile const& log,
                                          std::filesystem::path const& shown, LogIndexKind const& kind) {
    std::error_code error;
    // The link itself is examined, not its target, so a symbolic link is refused.
    auto const type = std::filesystem::symlink_status(index, error).type();
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::not_found)
        return Error(index.filename().string() + " is no regular file");
    auto database = TRY(sqlite::Database::open(index));
    // Set first, so that the statements below already wait for a lock held by another connection.
    TRY(database.set_busy_timeout(sqlite::busy_timeout_ms));
    TRY(database.pragma("journal_mode", kind.journal_mode));
    TRY(database.pragma("synchronous", "NORMAL"));
    TRY(database.execute(meta_table));
    // These must provide a `lines` table with an `offset` column, which the catch-up queries
    // directly.
    TRY(database.execute(kind.tables));
    TRY(catch_up(database, log, shown, kind));
    return database;
}

} // namespace

// A missing log is an empty optional, not an error. O_NONBLOCK keeps the opening of a FIFO from
// waiting for a writer, so that the file type check can refuse it.
Result<std::optional<OpenLogFile>> open_log_file(std::filesystem::path const& log) {
    OpenLogFile open;
    open.fd = UniqueFd(::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!open.fd) {
        if (errno == ENOENT)
            return std::optional<OpenLogFile>();
        if (errno == ELOOP)
            return not_a_regular_file_error(log);
        return log_error(log, errno);
    }
    if (::fstat(open.fd.get(), &open.facts) != 0)
        return log_error(log, errno);
    if (!S_ISREG(open.facts.st_mode))
        return not_a_regular_file_error(log);
    return std::optional<OpenLogFile>(std::move(open));
}

// Returns fewer bytes than asked for when the file ends early. The descriptor's own position is
// neither used nor moved.
Result<std::string> read_log_bytes(int fd, std::uint64_t offset, std::size_t length,
                                   std::filesystem::path const& shown) {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        ssize_t const got =
            ::pread(fd, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return log_error(shown, errno);
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

// For "ab\ncd" read from 0, visits "ab" at 0 and "cd" at 3, and returns 3, where the next scan has
// to start. Finished empty lines are visited; lines over `longest` bytes are skipped.
Result<std::uint64_t> scan_log_lines(int fd, std::uint64_t from, std::uint64_t to, std::size_t longest,
                                     std::filesystem::path const& shown, LogLineVisitor const& visit) {
    std::string line;
    std::uint64_t line_start = from;
    bool too_long = false;
    std::uint64_t at = from;
    while (at < to) {
        std::string const chunk = TRY(read_log_bytes(
            fd, at, static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size, to - at)), shown));
        if (chunk.empty())
            break;
        std::string_view rest(chunk);
        while (!rest.empty()) {
            std::size_t const end = rest.find('\n');
            std::string_view const piece = rest.substr(0, end);
            if (!too_long && line.size() + piece.size() <= longest)
                line += piece;
            else {
                // The text is let go at once, and the rest of the line is passed over up to its
                // line end, so memory stays bounded however long the line is.
                too_long = true;
                line.clear();
            }
            if (end == std::string_view::npos)
                break;
            if (!too_long)
                visit(line_start, line);
            line.clear();
            too_long = false;
            // In a chunk read at 4194304, a line end found 5 bytes into a rest that begins at 10
            // gives 4194304 + 10 + 5 + 1 = 4194320.
            line_start = at + static_cast<std::uint64_t>(rest.data() - chunk.data()) + end + 1;
            rest.remove_prefix(end + 1);
        }
        at += chunk.size();
    }
    if (!too_long && !line.empty())
        visit(line_start, line);
    return line_start;
}

Result<sqlite::Database> open_log_index(std::filesystem::path const& index, OpenLogFile const& log,
                                        std::filesystem::path const& shown, LogIndexKind const& kind) {
    auto database = open_synced_once(index, log, shown, kind);
    if (database)
        return database;
    // Only a database found to be damaged is deleted and made again, once; after other failures
    // the files stay and the first error is returned.
    if (auto const damaged = sqlite::is_damaged_database(index); damaged && *damaged) {
        remove_index(index);
        return open_synced_once(index, log, shown, kind);
    }
    return database;
}

// An unfinished last line that was indexed counts as well; a missing count reads as 0.
Result<std::uint64_t> log_index_lines(sqlite::Database& database) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, TRY(meta(database, "lines"))));
}

// The rows in `lines` stay for now. With no covered offset stored, the next opening finds no
// match, empties the table and indexes the log from its start.
Result<void> forget_log_index(sqlite::Database& database) {
    return database.execute("DELETE FROM meta");
}

} // namespace tamsu
