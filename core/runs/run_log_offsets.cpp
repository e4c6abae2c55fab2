#include "core/runs/run_log_offsets.h"

#include "core/runs/run_record.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tamsu {

namespace {

constexpr std::size_t piece_bytes = 4 * 1024 * 1024;
constexpr std::size_t kept_tables = 4;
constexpr std::uint64_t parallel_read_bytes = 16 * 1024 * 1024;
constexpr unsigned most_readers = 4;
// The first bytes of a log, compared before its table is used again: a log rewritten in place
// rather than appended to starts differently.
constexpr std::size_t compared_head = 4096;

struct OffsetTable {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t scanned = 0; // just past the last line break read
    std::string head;
    std::shared_ptr<std::vector<LoggedRun> const> runs = std::make_shared<std::vector<LoggedRun> const>();
    std::uint64_t last_use = 0;
};

std::mutex tables_lock;
std::map<std::string, OffsetTable> tables;
std::uint64_t uses = 0;

std::string_view without_carriage_return(std::string_view line) {
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

std::optional<LoggedRun> run_of_line(std::uint64_t offset, std::string_view line) {
    if (line.size() > longest_run_line)
        return std::nullopt;
    auto const record = parse_run_record(without_carriage_return(line));
    if (!record)
        return std::nullopt;
    return LoggedRun{record->ts, offset};
}

// The runs of the lines that start between `from` and `stop`, and where the last of those lines
// that is complete ends.
std::pair<std::vector<LoggedRun>, std::uint64_t> read_lines_between(int fd, std::uint64_t from,
                                                                    std::uint64_t stop) {
    std::vector<LoggedRun> found;
    std::uint64_t offset = from;
    while (offset < stop) {
        auto const wanted = static_cast<std::size_t>(std::min<std::uint64_t>(piece_bytes, stop - offset));
        std::string const piece = read_log_at(fd, offset, wanted);
        std::size_t start = 0;
        for (std::size_t end; (end = piece.find('\n', start)) != std::string::npos; start = end + 1) {
            if (auto run = run_of_line(offset + start, std::string_view(piece).substr(start, end - start)))
                found.push_back(*run);
        }
        if (piece.size() < wanted || offset + piece.size() >= stop)
            return {std::move(found), offset + start};
        // A line longer than a piece is passed over up to its end.
        offset += start == 0 ? piece.size() : start;
    }
    return {std::move(found), offset};
}

// Where the first line that starts at or after `at` starts; `stop` when none does before it.
std::uint64_t next_line_start(int fd, std::uint64_t at, std::uint64_t stop) {
    while (at < stop) {
        std::string const piece = read_log_at(fd, at, 64 * 1024);
        if (piece.empty())
            break;
        if (std::size_t const end = piece.find('\n'); end != std::string::npos)
            return std::min(stop, at + end + 1);
        at += piece.size();
    }
    return stop;
}

// The runs of the complete lines from `from` up to `size`, and where the last of those lines ends.
// A long stretch, the whole log the first time it is listed, is read in parts side by side.
std::pair<std::vector<LoggedRun>, std::uint64_t> read_complete_lines(int fd, std::uint64_t from,
                                                                     std::uint64_t size) {
    unsigned const parts = size - from >= parallel_read_bytes
                               ? std::clamp(std::thread::hardware_concurrency(), 1u, most_readers)
                               : 1;
    std::vector<std::uint64_t> bounds{from};
    for (unsigned part = 1; part < parts; ++part)
        bounds.push_back(
            next_line_start(fd, std::max(bounds.back(), from + (size - from) * part / parts), size));
    bounds.push_back(size);

    std::vector<std::pair<std::vector<LoggedRun>, std::uint64_t>> results(parts);
    {
        std::vector<std::jthread> readers;
        for (unsigned part = 1; part < parts; ++part) {
            auto const read_part = [&, part] {
                results[part] = read_lines_between(fd, bounds[part], bounds[part + 1]);
            };
            try {
                readers.emplace_back(read_part);
            } catch (std::system_error const&) {
                read_part(); // no thread to be had: read it here
            }
        }
        results[0] = read_lines_between(fd, bounds[0], bounds[1]);
    }
    std::vector<LoggedRun> found;
    std::uint64_t end = from;
    for (unsigned part = 0; part < parts; ++part) {
        found.insert(found.end(), results[part].first.begin(), results[part].first.end());
        if (bounds[part] < bounds[part + 1])
            end = results[part].second;
    }
    return {std::move(found), end};
}

bool still_the_file_read(OffsetTable const& table, int fd, struct stat const& facts) {
    if (table.device != facts.st_dev || table.inode != facts.st_ino ||
        static_cast<std::uint64_t>(facts.st_size) < table.scanned)
        return false;
    if (table.scanned == 0)
        return true;
    return read_log_at(fd, table.scanned - 1, 1) == "\n" &&
           read_log_at(fd, 0, table.head.size()) == table.head;
}

void forget_the_oldest_table() {
    auto oldest = std::min_element(tables.begin(), tables.end(), [](auto const& a, auto const& b) {
        return a.second.last_use < b.second.last_use;
    });
    tables.erase(oldest);
}

} // namespace

bool logged_before(LoggedRun const& a, LoggedRun const& b) {
    if (a.ts != b.ts)
        return a.ts > b.ts;
    return a.offset < b.offset;
}

std::string read_log_at(int fd, std::uint64_t offset, std::size_t most) {
    std::string bytes(most, '\0');
    std::size_t got = 0;
    while (got < most) {
        ssize_t const read = ::pread(fd, bytes.data() + got, most - got, static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return bytes;
}

std::string_view line_at(std::string_view bytes) {
    return without_carriage_return(bytes.substr(0, bytes.find('\n')));
}

LoggedRuns logged_runs(std::filesystem::path const& log, int fd, struct stat const& facts) {
    LoggedRuns answer;
    std::uint64_t scanned = 0;
    {
        std::lock_guard const guard(tables_lock);
        auto found = tables.find(log.string());
        if (found == tables.end()) {
            if (tables.size() >= kept_tables)
                forget_the_oldest_table();
            found = tables.emplace(log.string(), OffsetTable{}).first;
        }
        OffsetTable& table = found->second;
        if (!still_the_file_read(table, fd, facts)) {
            table = OffsetTable{};
            table.device = facts.st_dev;
            table.inode = facts.st_ino;
        }
        table.last_use = ++uses;
        // Read under the lock, so that a window and a web client paging at once read the new
        // lines once and share one table.
        if (static_cast<std::uint64_t>(facts.st_size) > table.scanned) {
            auto [added, end] =
                read_complete_lines(fd, table.scanned, static_cast<std::uint64_t>(facts.st_size));
            if (!added.empty()) {
                auto merged = std::make_shared<std::vector<LoggedRun>>(*table.runs);
                std::stable_sort(added.begin(), added.end(), logged_before);
                auto const middle = merged->insert(merged->end(), added.begin(), added.end());
                std::inplace_merge(merged->begin(), middle, merged->end(), logged_before);
                table.runs = std::move(merged);
            }
            table.scanned = end;
            if (table.head.size() < compared_head)
                table.head =
                    read_log_at(fd, 0, static_cast<std::size_t>(std::min<std::uint64_t>(end, compared_head)));
        }
        answer.complete = table.runs;
        scanned = table.scanned;
    }
    std::string const rest = read_log_at(fd, scanned, longest_run_line + 1);
    if (!rest.empty() && rest.find('\n') == std::string::npos)
        answer.unfinished = run_of_line(scanned, rest);
    return answer;
}

} // namespace tamsu
