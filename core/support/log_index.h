#pragma once

#include "core/support/result.h"
#include "core/support/sqlite.h"
#include "core/support/unique_fd.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace tamsu {

// A cache beside an append-only JSON Lines log that says where its lines lie. It reads only what
// the log gained since it last looked, and is built again from the log when it is missing,
// damaged or does not match the log's size, tail or identity. The log stays the record of truth
// and is never changed here.

struct OpenLogFile {
    UniqueFd fd;
    struct stat facts {};
};

// The log, open for reading; none when there is none yet. Anything but a regular file is refused,
// naming the log, without waiting on a pipe put in its place.
Result<std::optional<OpenLogFile>> open_log_file(std::filesystem::path const& log);

// Up to `length` bytes from `offset`; fewer at the end. `shown` names the log in an error.
Result<std::string> read_log_bytes(int fd, std::uint64_t offset, std::size_t length,
                                   std::filesystem::path const& shown);

// Visits the lines from `from` to `to` in bounded pieces, each once with where it starts; a line
// longer than `longest` is passed over. A last line without its line feed is still visited; the
// answer is where the complete lines end, so that line is read again once it is finished.
using LogLineVisitor = std::function<void(std::uint64_t offset, std::string_view line)>;
Result<std::uint64_t> scan_log_lines(int fd, std::uint64_t from, std::uint64_t to, std::size_t longest,
                                     std::filesystem::path const& shown, LogLineVisitor const& visit);

// Indexes one line of the log, within the write transaction that catches up.
using LogLineIndexer = std::function<Result<void>(std::uint64_t offset, std::string_view line)>;

// What a kind of index keeps: `tables` creates (IF NOT EXISTS) a table `lines` keyed by the
// line's `offset`, and what else it needs; `indexer` is made once for each catch-up. An index read
// far more often than it gains lines is best kept with a rollback journal, which costs a reader
// no file of its own; one written with each line, with a write-ahead log.
struct LogIndexKind {
    std::int64_t schema = 1;
    std::string_view tables;
    std::string_view journal_mode;
    std::size_t longest_line = 0;
    std::function<Result<LogLineIndexer>(sqlite::Database&)> indexer;
};

// The index at `index`, up to date with `log`; a damaged one is made again once. Only a regular
// file of our own is opened: a link planted in its place is never written through.
Result<sqlite::Database> open_log_index(std::filesystem::path const& index, OpenLogFile const& log,
                                        std::filesystem::path const& shown, LogIndexKind const& kind);

// How many lines the index holds, kept as it catches up so that no page counts them.
Result<std::uint64_t> log_index_lines(sqlite::Database& database);

// Marks the index as not the log's, for a line found other than it says; the next use rebuilds it.
Result<void> forget_log_index(sqlite::Database& database);

} // namespace tamsu
