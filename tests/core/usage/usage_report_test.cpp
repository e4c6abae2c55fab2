/*
 * Runs collect_agent_usage over small log trees in a temporary home and checks the totals, file
 * counts and Codex limits it reports. Two filters apply in turn: a file's modification time
 * decides whether it is opened, then each turn's own timestamp decides which window it counts in.
 * Files keep the current time as their modification time unless a test sets it, so freshly written
 * logs pass the first filter. The fixed week and day bounds are passed in, which keeps the results
 * independent of the clock.
 */
#include "core/usage/agent_logs.h"
#include "core/usage/usage_report.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Fixture logs follow the JSON Lines formats of Claude Code (~/.claude/projects) and Codex
// (~/.codex/sessions).

namespace tamsu {
namespace {

using testing::TempDir;
using testing::write_text;

constexpr std::int64_t week_start = 1'748'736'000'000;  // 2025-06-01T00:00:00Z
// Five days, or 432000000 ms, after week_start, so turns can fall in the week but before today.
constexpr std::int64_t today_start = 1'749'168'000'000; // 2025-06-06T00:00:00Z

// Sets both the access and the modification time, which utimensat takes as seconds and
// nanoseconds. For week_start - 1 that is 1748735999 s and 999 * 1000000 ns. The time must not be
// negative, or the remainder would give negative nanoseconds. Call it after the last write to the
// file, since writing refreshes the time.
void set_modified_ms(std::filesystem::path const& file, std::int64_t ms) {
    timespec const times[2] = {{ms / 1000, (ms % 1000) * 1'000'000}, {ms / 1000, (ms % 1000) * 1'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Builds one complete log line; the closing newline lets calls be joined into a file. The model is
// in the built-in price table, so these turns count as priced.
std::string claude_turn(char const* id, char const* time, std::uint64_t output) {
    return std::string(R"({"type":"assistant","timestamp":")") + time +
           R"(","requestId":"r","message":{"id":")" + id +
           R"(","model":"claude-haiku-4-5","usage":{"input_tokens":1,"output_tokens":)" +
           std::to_string(output) + "}}}\n";
}

// to_string writes a double with six decimals, so 10 becomes 10.000000, which is still a JSON
// number. The null info means the line carries limits but no turn.
std::string codex_limits(char const* time, double used) {
    return std::string(R"({"timestamp":")") + time +
           R"(","type":"event_msg","payload":{"type":"token_count","info":null,"rate_limits":{"primary":{"used_percent":)" +
           std::to_string(used) + R"(,"window_minutes":300}}}})" + "\n";
}

// The line names no model; that has to come from a turn_context line before it in the log.
std::string codex_turn(char const* time, std::uint64_t output) {
    return std::string(R"({"timestamp":")") + time +
           R"(","type":"event_msg","payload":{"type":"token_count","info":{"last_token_usage":{"input_tokens":1,"output_tokens":)" +
           std::to_string(output) + "}}}}\n";
}

std::vector<std::string> agents_of(UsageReport const& report) {
    std::vector<std::string> agents;
    for (auto const& agent : report.agents)
        agents.push_back(agent.agent);
    return agents;
}

TEST(UsageReport, sums_turns_into_the_windows_they_fall_in) {
    TempDir home;
    write_text(home / ".claude/projects/p/a.jsonl",
               claude_turn("m1", "2025-06-01T00:00:00Z", 10) +         // first moment of the week
                   claude_turn("m2", "2025-05-31T23:59:59.999Z", 20) + // just before it
                   claude_turn("m3", "2025-06-06T00:00:00Z", 40));     // first moment of today
    // The first line sets the model for the turn after it. There is no price for o3, so the turn
    // is counted as unpriced.
    write_text(home / ".codex/sessions/2025/06/01/s.jsonl",
               R"({"timestamp":"2025-06-02T00:00:00Z","type":"turn_context","payload":{"model":"o3"}})"
               "\n" +
                   codex_turn("2025-06-02T00:00:00Z", 5));
    auto const report = collect_agent_usage(home.path(), std::nullopt, today_start, week_start);
    EXPECT_EQ(agents_of(report), (std::vector<std::string>{"claude", "codex"}));
    // Both bounds are inclusive: m1 at the first moment of the week and m3 give 10 + 40, while m2,
    // one millisecond too early, is left out.
    EXPECT_EQ(report.agents[0].week.output_tokens, 50u);
    EXPECT_EQ(report.agents[0].week.priced_turns, 2u);
    EXPECT_EQ(report.agents[0].today.output_tokens, 40u);
    // Only unpriced turns still list the agent.
    EXPECT_EQ(report.agents[1].week.unpriced_turns, 1u);
    // An unpriced turn adds nothing to the cost; only its counter shows that the sum is
    // incomplete.
    EXPECT_EQ(report.agents[1].week.cost_usd, 0.0);
    EXPECT_EQ(report.agents[1].today.unpriced_turns, 0u);
    EXPECT_EQ(report.scanned_files, 2u);
    EXPECT_EQ(report.skipped_files, 0u);

    // With today before the week, turns between the two count nowhere.
    auto const inverted = collect_agent_usage(home.path(), std::nullopt, week_start - 10, week_start + 1);
    // Here today starts 10 ms before week_start and the week 1 ms after it. m1 and m2 lie between
    // the two, and only m3 is past both. A turn therefore has to be in the week before it can
    // count for today.
    EXPECT_EQ(inverted.agents[0].week.output_tokens, 40u);
    EXPECT_EQ(inverted.agents[0].today.output_tokens, 40u);
}

TEST(UsageReport, opens_only_files_modified_in_the_week) {
    TempDir home;
    auto const old = home / ".claude/projects/p/old.jsonl";
    auto const edge = home / ".claude/projects/p/edge.jsonl";
    // Both turns lie inside the week, so only the modification times set below can tell the files
    // apart.
    write_text(old, claude_turn("m1", "2025-06-02T00:00:00Z", 1));
    write_text(edge, claude_turn("m2", "2025-06-02T00:00:00Z", 2));
    set_modified_ms(old, week_start - 1);
    set_modified_ms(edge, week_start);
    auto const report = collect_agent_usage(home.path(), std::nullopt, today_start, week_start);
    // One millisecond before the week is skipped; exactly at its start is still read.
    EXPECT_EQ(report.skipped_files, 1u);
    EXPECT_EQ(report.scanned_files, 1u);
    ASSERT_EQ(report.agents.size(), 1u);
    EXPECT_EQ(report.agents[0].week.output_tokens, 2u);

    // A file of this week whose turns are all older is scanned but lists nothing.
    write_text(edge, claude_turn("m2", "2025-05-02T00:00:00Z", 2));
    // Rewriting the file gave it the current modification time, so it is opened again. The file
    // filter says nothing about the turns inside.
    auto const older_turns = collect_agent_usage(home.path(), std::nullopt, today_start, week_start + 10);
    EXPECT_EQ(older_turns.scanned_files, 1u);
    EXPECT_TRUE(older_turns.agents.empty());
}

TEST(UsageReport, reports_the_latest_codex_snapshot_the_later_file_winning_ties) {
    TempDir home;
    auto const first = home / ".codex/sessions/a/1.jsonl";
    auto const second = home / ".codex/sessions/b/2.jsonl";
    // Equal timestamps in both files force the tie.
    write_text(first, codex_limits("2025-06-03T00:00:00Z", 10));
    write_text(second, codex_limits("2025-06-03T00:00:00Z", 20));
    auto report = collect_agent_usage(home.path(), std::nullopt, today_start, week_start);
    // Which file comes later is the walk's order.
    std::vector<std::filesystem::path> walk;
    // Uses the same walk as the code under test, because the order of directory entries is up to
    // the file system and cannot be written down here.
    collect_jsonl_files(home / ".codex/sessions", 0, walk);
    ASSERT_EQ(report.codex_rate_limits.size(), 1u);
    EXPECT_EQ(report.codex_rate_limits[0].used_percent, walk.back() == second ? 20 : 10);
    EXPECT_TRUE(report.agents.empty()) << "a snapshot alone is no turn";

    // One second later beats the other file wherever it comes in the walk.
    write_text(first, codex_limits("2025-06-03T00:00:01Z", 10));
    report = collect_agent_usage(home.path(), std::nullopt, today_start, week_start);
    EXPECT_EQ(report.codex_rate_limits[0].used_percent, 10);

    // Files from before the week are never read, so their snapshots are never seen.
    set_modified_ms(first, week_start - 1);
    // Both files need this, as one recent file would be enough to bring a snapshot back.
    set_modified_ms(second, week_start - 1);
    EXPECT_TRUE(
        collect_agent_usage(home.path(), std::nullopt, today_start, week_start).codex_rate_limits.empty());
}

TEST(UsageReport, is_written_with_its_members_in_order) {
    TempDir home;
    // The home has no log folders at all, which gives an empty report and not an error.
    auto const report = collect_agent_usage(home.path(), home.path(), today_start, week_start);
    Json json = to_json(report);
    // The duration differs on each run, so it is only bounded here and then zeroed for the exact
    // comparison.
    EXPECT_LT(json["scanMs"].get<std::uint64_t>(), 60'000u);
    json["scanMs"] = 0;
    EXPECT_EQ(
        to_compact_json(json),
        R"({"agents":[],"sessions":[],"codexRateLimits":[],"scannedFiles":0,"skippedFiles":0,"skippedLines":0,)"
        R"("scanMs":0})");
}

TEST(UsageReport, finds_the_home_folder_in_home_then_userprofile) {
    testing::EnvOverride const home("HOME", std::nullopt);
    {
        // Lives only in this block, so that neither variable is set for the check inside it.
        testing::EnvOverride const profile("USERPROFILE", std::nullopt);
        EXPECT_EQ(usage_home_dir(), std::nullopt);
    }
    testing::EnvOverride const profile("USERPROFILE", "/profile");
    EXPECT_EQ(usage_home_dir(), std::filesystem::path("/profile"));
    // USERPROFILE is still set at this point, which shows that HOME wins when both are there.
    testing::EnvOverride const set_home("HOME", "/home/x");
    EXPECT_EQ(usage_home_dir(), std::filesystem::path("/home/x"));
}

} // namespace
} // namespace tamsu
