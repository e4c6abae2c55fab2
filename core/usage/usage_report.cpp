/*
 * Builds the usage report from the agent database and two trees of JSONL logs. Prices are loaded
 * once and handed to the log readers, which return turns with their costs; these are summed into
 * one AgentTotals per agent. The scan and its callbacks write their counters into the same report,
 * so the trees are read one after the other. The order of the steps is also the order of the
 * agents in the report.
 */
#include "core/usage/usage_report.h"

#include "core/usage/agent_logs.h"
#include "core/usage/model_prices.h"
#include "core/usage/opencode_usage.h"

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>

namespace tamsu {

namespace {

// The two windows of one agent, summed turn by turn.
struct AgentTotals {
    UsageTotals today;
    UsageTotals week;

    // A turn before the week counts nowhere, so `today` is always a part of `week`, even if the
    // day were given an earlier start. There is no upper bound: a turn stamped in the future
    // counts in both.
    void add(PricedTurn const& turn, std::int64_t today_start_ms, std::int64_t week_start_ms) {
        if (turn.time_ms < week_start_ms)
            return;
        week.add_turn(turn.input, turn.output, turn.cache_read, turn.cache_write, turn.cost);
        if (turn.time_ms >= today_start_ms)
            today.add_turn(turn.input, turn.output, turn.cache_read, turn.cache_write, turn.cost);
    }
};

std::optional<std::int64_t> modified_ms(std::filesystem::path const& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
}

// Calls `read` for every log file below `folder` that may hold a turn of the week; older files
// are never opened.
template <typename Read>
void scan_logs(std::filesystem::path const& folder, std::int64_t week_start_ms, UsageReport& report,
               Read const& read) {
    std::vector<std::filesystem::path> files;
    collect_jsonl_files(folder, 0, files);
    for (auto const& file : files) {
        auto const modified = modified_ms(file);
        // A log last written before the week can hold no turn of it. A file whose time cannot be
        // had is read rather than skipped, and a recent file may still hold old turns, which
        // AgentTotals::add drops.
        if (modified && *modified < week_start_ms) {
            ++report.skipped_files;
            continue;
        }
        ++report.scanned_files;
        read(file);
    }
}

void list_agent(UsageReport& report, char const* agent, AgentTotals const& totals) {
    // Testing the week is enough, since no turn is added to `today` alone.
    if (!totals.week.is_empty())
        report.agents.push_back({agent, totals.today, totals.week});
}

std::uint64_t elapsed_ms(std::chrono::system_clock::time_point start) {
    auto const elapsed = std::chrono::system_clock::now() - start;
    // The system clock may be set back during a scan; a negative span would turn into a huge
    // unsigned number.
    if (elapsed.count() < 0)
        return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

} // namespace

Json to_json(UsageReport const& report) {
    Json json = Json::object();
    json["agents"] = Json::array();
    for (auto const& agent : report.agents)
        json["agents"].push_back(to_json(agent));
    json["sessions"] = Json::array();
    for (auto const& session : report.sessions)
        json["sessions"].push_back(to_json(session));
    json["codexRateLimits"] = Json::array();
    for (auto const& window : report.codex_rate_limits)
        json["codexRateLimits"].push_back(to_json(window));
    json["scannedFiles"] = report.scanned_files;
    json["skippedFiles"] = report.skipped_files;
    json["skippedLines"] = report.skipped_lines;
    json["scanMs"] = report.scan_ms;
    return json;
}

std::optional<std::filesystem::path> usage_home_dir() {
    // The first variable that is set wins, even when it is empty.
    for (char const* name : {"HOME", "USERPROFILE"})
        if (char const* value = std::getenv(name))
            return std::filesystem::path(value);
    return std::nullopt;
}

UsageReport collect_agent_usage(std::filesystem::path const& home,
                                std::optional<std::filesystem::path> const& runtime_folder,
                                std::int64_t today_start_ms, std::int64_t week_start_ms) {
    // Taken before the prices are loaded, so `scan_ms` covers that and the database queries as
    // well as the logs.
    auto const start = std::chrono::system_clock::now();
    UsageReport report;
    ModelPrices const prices = load_model_prices(runtime_folder);

    // Without a runtime folder there is no database to ask, and the report holds only what the
    // logs give.
    if (runtime_folder) {
        if (auto own = query_opencode_usage(*runtime_folder, today_start_ms, week_start_ms))
            report.agents.push_back(std::move(*own));
        report.sessions = query_opencode_usage_by_session(*runtime_folder, week_start_ms);
    }

    AgentTotals claude;
    scan_logs(home / ".claude" / "projects", week_start_ms, report, [&](std::filesystem::path const& file) {
        auto const usage = read_claude_usage_file(file, prices);
        report.skipped_lines += usage.skipped_lines;
        for (auto const& turn : usage.turns)
            claude.add(turn, today_start_ms, week_start_ms);
    });
    // Has to follow the scan, as the totals are copied into the report as they stand.
    list_agent(report, "claude", claude);

    AgentTotals codex;
    scan_logs(home / ".codex" / "sessions", week_start_ms, report, [&](std::filesystem::path const& file) {
        // Not const, because its rate limits may be moved into the report. They replace the
        // earlier set as a whole, so windows of two files never mix. The first window's time
        // stands for its set, and both sets are tested for being empty before front() is called.
        auto usage = read_codex_usage_file(file, prices);
        report.skipped_lines += usage.skipped_lines;
        for (auto const& turn : usage.turns)
            codex.add(turn, today_start_ms, week_start_ms);
        // On equal times the file scanned later wins.
        if (!usage.rate_limits.empty() &&
            (report.codex_rate_limits.empty() ||
             usage.rate_limits.front().as_of_ms >= report.codex_rate_limits.front().as_of_ms))
            report.codex_rate_limits = std::move(usage.rate_limits);
    });
    list_agent(report, "codex", codex);

    report.scan_ms = elapsed_ms(start);
    return report;
}

} // namespace tamsu
