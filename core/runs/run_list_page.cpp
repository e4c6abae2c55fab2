#include "core/runs/run_list_page.h"

#include "core/support/unique_fd.h"
#include "core/workspace/locations.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {

namespace {

// A record line longer than this is no record of ours; reads go in pieces of this size.
constexpr std::size_t longest_line = 1024 * 1024;
constexpr std::size_t piece_bytes = 4 * 1024 * 1024;

// Where a run's line is, and what orders it.
struct RunPlace {
    std::uint64_t ts = 0;
    std::uint32_t log = 0; // 0 local, 1 remote
    std::uint64_t offset = 0;
};

// Newest first; the same second in log order.
bool comes_before(RunPlace const& a, RunPlace const& b) {
    if (a.ts != b.ts)
        return a.ts > b.ts;
    if (a.log != b.log)
        return a.log < b.log;
    return a.offset < b.offset;
}

// Opens a log to read: regular files only, and never waits on a pipe put in its place.
UniqueFd open_log(std::filesystem::path const& file) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return UniqueFd();
    return fd;
}

// Up to `most` bytes from `offset`; fewer at the end of the file or on a read error.
std::string read_at(int fd, std::uint64_t offset, std::size_t most) {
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

std::string_view without_carriage_return(std::string_view line) {
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// Calls `take(offset, line)` for each complete line of the log that fits the line limit.
template <typename Take> void for_each_line(int fd, Take const& take) {
    std::uint64_t offset = 0;
    while (true) {
        std::string const piece = read_at(fd, offset, piece_bytes);
        std::size_t start = 0;
        while (true) {
            std::size_t const end = piece.find('\n', start);
            if (end == std::string::npos)
                break;
            if (end - start <= longest_line)
                take(offset + start,
                     without_carriage_return(std::string_view(piece).substr(start, end - start)));
            start = end + 1;
        }
        if (piece.size() < piece_bytes) {
            // A last line without its line break is still a line.
            if (start < piece.size() && piece.size() - start <= longest_line)
                take(offset + start, without_carriage_return(std::string_view(piece).substr(start)));
            return;
        }
        // A line longer than a piece is passed over up to its end.
        offset += start == 0 ? piece.size() : start;
    }
}

// The record of the line at `offset`.
std::optional<RunRecord> record_at(int fd, std::uint64_t offset) {
    std::string const bytes = read_at(fd, offset, longest_line + 2);
    std::string_view line = bytes;
    line = line.substr(0, line.find('\n'));
    auto record = parse_run_record(without_carriage_return(line));
    if (!record)
        return std::nullopt;
    return std::move(*record);
}

std::string cursor_text(RunPlace const& place) {
    return std::to_string(place.ts) + "." + std::to_string(place.log) + "." + std::to_string(place.offset);
}

Result<RunPlace> read_cursor(std::string_view text) {
    RunPlace place;
    auto const number = [&](auto& value, char stop) -> bool {
        auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end == text.data())
            return false;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (stop == '\0')
            return text.empty();
        if (text.empty() || text.front() != stop)
            return false;
        text.remove_prefix(1);
        return true;
    };
    if (!number(place.ts, '.') || !number(place.log, '.') || !number(place.offset, '\0') || place.log > 1)
        return Error("invalid cursor");
    return place;
}

} // namespace

Result<RunListPage> list_workspace_run_page(std::filesystem::path const& workspace,
                                            std::optional<std::uint64_t> limit,
                                            std::optional<std::string_view> cursor) {
    std::optional<RunPlace> after;
    if (cursor)
        after = TRY(read_cursor(*cursor));
    std::uint64_t const size =
        std::clamp<std::uint64_t>(limit.value_or(default_run_list_limit), 1, largest_run_list_limit);
    std::filesystem::path const folder = workspace_data_dir(workspace);
    UniqueFd const logs[2] = {open_log(folder / "runs.jsonl"), open_log(folder / "remote-runs.jsonl")};

    std::vector<RunPlace> places;
    for (std::uint32_t log = 0; log < 2; ++log) {
        if (!logs[log])
            continue;
        for_each_line(logs[log].get(), [&](std::uint64_t offset, std::string_view line) {
            if (auto record = parse_run_record(line))
                places.push_back({record->ts, log, offset});
        });
    }
    std::sort(places.begin(), places.end(), comes_before);

    RunListPage page;
    page.total = places.size();
    auto first = places.begin();
    if (after)
        first = std::upper_bound(places.begin(), places.end(), *after, comes_before);
    auto const last = first + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(
                                  size, static_cast<std::uint64_t>(places.end() - first)));
    for (auto place = first; place != last; ++place) {
        if (auto record = record_at(logs[place->log].get(), place->offset))
            page.runs.push_back(std::move(*record));
    }
    if (last != places.end() && last != first)
        page.next = cursor_text(*(last - 1));
    return page;
}

Json run_list_page_value(RunListPage const& page) {
    Json runs = Json::array();
    for (auto const& record : page.runs)
        runs.push_back(run_record_value(record));
    Json value = Json::object();
    value["runs"] = std::move(runs);
    value["total"] = page.total;
    value["next"] = page.next ? Json(*page.next) : Json();
    return value;
}

} // namespace tamsu
