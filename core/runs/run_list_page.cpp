#include "core/runs/run_list_page.h"

#include "core/runs/run_log_index.h"
#include "core/runs/run_log_offsets.h"
#include "core/support/files.h"
#include "core/support/unique_fd.h"
#include "core/workspace/locations.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <limits>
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

// A log being paged: by its index beside it, or, when that cannot be had (a read-only data
// folder, a full disk) or proves wrong, by the offset table this process keeps of it.
struct OpenLog {
    std::filesystem::path path;
    OpenLogFile file;
    std::optional<sqlite::Database> index;
    LoggedRuns runs;
};

void use_offset_table(OpenLog& log) {
    log.index.reset();
    log.runs = logged_runs(log.path, log.file.fd.get(), log.file.facts);
}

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
    OpenLog log{file, OpenLogFile{std::move(fd), facts}, std::nullopt, {}};
    if (auto index = open_run_log_index(file, log.file))
        log.index.emplace(std::move(*index));
    else
        use_offset_table(log);
    return std::optional<OpenLog>(std::move(log));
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

// The same by the log's index: up to one more than `most`, which is enough to say whether another
// page follows; none when the index cannot answer.
std::optional<std::pair<std::vector<RunPlace>, std::uint64_t>>
indexed_places_after(sqlite::Database& index, std::uint32_t log, std::optional<RunPlace> const& after,
                     std::uint64_t most) {
    std::optional<RunsAfter> bound;
    if (after) {
        // Runs of the cursor's second come after it in a later log, and not in an earlier one.
        std::int64_t const offset = after->log == log  ? static_cast<std::int64_t>(after->offset)
                                    : after->log < log ? -1
                                                       : std::numeric_limits<std::int64_t>::max();
        bound = RunsAfter{after->ts, offset};
    }
    auto const runs = indexed_runs_after(index, bound, most + 1);
    if (!runs)
        return std::nullopt;
    std::vector<RunPlace> places;
    for (IndexedRun const& run : *runs)
        places.push_back({run.ts, log, run.offset});
    std::uint64_t const count = places.size();
    return std::pair{std::move(places), count};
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

// The page; none when a log's index proved not to be the log's, which is then read through its
// offset table instead.
std::optional<RunListPage> page_of(std::optional<OpenLog> (&logs)[2], std::optional<RunPlace> const& after,
                                   std::uint64_t size) {
    RunListPage page;
    std::vector<RunPlace> places;
    std::uint64_t remaining = 0;
    for (std::uint32_t log = 0; log < 2; ++log) {
        if (!logs[log])
            continue;
        OpenLog& open = *logs[log];
        std::optional<std::pair<std::vector<RunPlace>, std::uint64_t>> found;
        std::optional<std::uint64_t> total;
        if (open.index) {
            if (auto const counted = indexed_run_count(*open.index))
                total = *counted;
            if (total)
                found = indexed_places_after(*open.index, log, after, size);
            if (!found)
                use_offset_table(open);
        }
        if (!found) {
            total = open.runs.complete->size() + (open.runs.unfinished ? 1 : 0);
            found = places_after(open.runs, log, after, size);
        }
        page.total += *total;
        remaining += found->second;
        auto const middle = places.insert(places.end(), found->first.begin(), found->first.end());
        std::inplace_merge(places.begin(), middle, places.end(), comes_before);
    }
    if (places.size() > size)
        places.resize(size);
    for (RunPlace const& place : places) {
        OpenLog& open = *logs[place.log];
        auto record = record_at(open.file.fd.get(), place.offset);
        if (open.index && (!record || record->ts != place.ts)) {
            (void)forget_log_index(*open.index);
            use_offset_table(open);
            return std::nullopt;
        }
        if (record)
            page.runs.push_back(std::move(*record));
    }
    if (remaining > places.size() && !places.empty())
        page.next = cursor_text(places.back());
    return page;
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
    std::optional<OpenLog> logs[2] = {TRY(open_log(folder / "runs.jsonl")),
                                      TRY(open_log(folder / "remote-runs.jsonl"))};
    for (;;) {
        if (auto page = page_of(logs, after, size))
            return std::move(*page);
    }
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
