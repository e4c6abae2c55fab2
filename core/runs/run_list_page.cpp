#include "core/runs/run_list_page.h"

#include "core/runs/run_log_offsets.h"
#include "core/support/files.h"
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

// Where a run's line is, and what orders it.
struct RunPlace {
    std::uint64_t ts = 0;
    std::uint32_t log = 0; // 0 local, 1 remote
    std::uint64_t offset = 0;
};

// Newest first; the same second in log order, the local log first.
bool comes_before(RunPlace const& a, RunPlace const& b) {
    if (a.ts != b.ts)
        return a.ts > b.ts;
    if (a.log != b.log)
        return a.log < b.log;
    return a.offset < b.offset;
}

struct OpenLog {
    UniqueFd fd;
    LoggedRuns runs;
};

// A log to read: none when it is missing; anything but a regular file is refused, naming the log,
// without waiting on a pipe put in its place.
Result<std::optional<OpenLog>> open_log(std::filesystem::path const& file) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::optional<OpenLog>();
        return last_os_error().with_prefix(file.string() + ": ");
    }
    struct stat facts {};
    if (::fstat(fd.get(), &facts) != 0)
        return last_os_error().with_prefix(file.string() + ": ");
    if (!S_ISREG(facts.st_mode))
        return not_a_regular_file_error(file);
    LoggedRuns runs = logged_runs(file, fd.get(), facts);
    return std::optional<OpenLog>(OpenLog{std::move(fd), std::move(runs)});
}

// The runs of one log that come after `after`, at most `most` of them in order, and how many
// there are in all.
std::pair<std::vector<RunPlace>, std::uint64_t> places_after(LoggedRuns const& runs, std::uint32_t log,
                                                             std::optional<RunPlace> const& after,
                                                             std::uint64_t most) {
    auto const place_of = [&](LoggedRun const& run) { return RunPlace{run.ts, log, run.offset}; };
    auto const is_after = [&](LoggedRun const& run) { return !after || comes_before(*after, place_of(run)); };
    auto const& complete = *runs.complete;
    auto const first = std::partition_point(complete.begin(), complete.end(),
                                            [&](LoggedRun const& run) { return !is_after(run); });
    std::uint64_t count = static_cast<std::uint64_t>(complete.end() - first);
    std::vector<RunPlace> places;
    for (auto run = first; run != complete.end() && places.size() < most; ++run)
        places.push_back(place_of(*run));
    if (runs.unfinished && is_after(*runs.unfinished)) {
        ++count;
        RunPlace const last = place_of(*runs.unfinished);
        places.insert(std::upper_bound(places.begin(), places.end(), last, comes_before), last);
        if (places.size() > most)
            places.pop_back();
    }
    return {std::move(places), count};
}

// The record of the line at `offset`. The line is read in growing pieces: a record is short,
// and a page must not read a line's limit for each of its records.
std::optional<RunRecord> record_at(int fd, std::uint64_t offset) {
    std::string bytes;
    for (std::size_t most = 4096;; most = std::min(most * 4, longest_run_line + 2)) {
        bytes = read_log_at(fd, offset, most);
        if (bytes.size() < most || bytes.find('\n') != std::string::npos || most == longest_run_line + 2)
            break;
    }
    auto record = parse_run_record(line_at(bytes));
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
    std::optional<OpenLog> const logs[2] = {TRY(open_log(folder / "runs.jsonl")),
                                            TRY(open_log(folder / "remote-runs.jsonl"))};

    RunListPage page;
    std::vector<RunPlace> places;
    std::uint64_t remaining = 0;
    for (std::uint32_t log = 0; log < 2; ++log) {
        if (!logs[log])
            continue;
        page.total += logs[log]->runs.complete->size() + (logs[log]->runs.unfinished ? 1 : 0);
        auto [found, count] = places_after(logs[log]->runs, log, after, size);
        remaining += count;
        auto const middle = places.insert(places.end(), found.begin(), found.end());
        std::inplace_merge(places.begin(), middle, places.end(), comes_before);
    }
    if (places.size() > size)
        places.resize(size);
    for (RunPlace const& place : places) {
        if (auto record = record_at(logs[place.log]->fd.get(), place.offset))
            page.runs.push_back(std::move(*record));
    }
    if (remaining > places.size() && !places.empty())
        page.next = cursor_text(places.back());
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
