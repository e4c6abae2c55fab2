#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace tamsu {

// Where each run of a run log stands, kept between listings so that a page of runs reads only
// what the log gained since the last one and the lines of the page itself, not the whole log.

struct LoggedRun {
    std::uint64_t ts = 0;
    std::uint64_t offset = 0; // where the record's line starts
};

// Newest first; the same second in log order.
bool logged_before(LoggedRun const& a, LoggedRun const& b);

// A record line longer than this is no record of ours.
inline constexpr std::size_t longest_run_line = 1024 * 1024;

struct LoggedRuns {
    // The records of the log's complete lines, in `logged_before` order.
    std::shared_ptr<std::vector<LoggedRun> const> complete;
    // A last line without its line break that holds a record: still a line.
    std::optional<LoggedRun> unfinished;
};

// The runs of the open regular file `fd` (examined as `facts`), known to the process by `log`. A
// log that is another file or shorter than what was read of it is read again from its start. The
// tables of the few logs used last are kept; each costs 16 bytes a run.
LoggedRuns logged_runs(std::filesystem::path const& log, int fd, struct stat const& facts);

// Up to `most` bytes of `fd` from `offset`; fewer at the end of the file or on a read error.
std::string read_log_at(int fd, std::uint64_t offset, std::size_t most);

// The line that starts at `offset`, without its line break and a carriage return before it.
std::string_view line_at(std::string_view bytes);

} // namespace tamsu
