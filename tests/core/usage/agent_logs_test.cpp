/*
 * Writes small session logs into a temporary folder and checks what the two log readers and the
 * file search make of them. The readers split a log into lines, leave out those over a size limit
 * and make turns with time, token counts and cost from the rest. Claude lines are merged by a key
 * made from their ids, while Codex lines depend on earlier ones for the model and on the first
 * usage record for which events count. The line helpers end each line with a line end, so a log is
 * a plain concatenation.
 */
#include "core/usage/agent_logs.h"
#include "core/usage/log_line_reader.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

// Fixture lines follow the JSON Lines logs that Claude Code writes under ~/.claude/projects and
// Codex under ~/.codex/sessions, cut down to the members these readers look at plus a few others.

namespace tamsu {
namespace {

using testing::TempDir;
using testing::write_text;

constexpr std::int64_t noon = 1'748'779'200'000; // 2025-06-01T12:00:00Z

// The output count also goes into the uuid, and a null id leaves its member out, so a test can
// choose which ids the turn's key is built from.
std::string claude_line(char const* message_id, char const* request_id, std::uint64_t output,
                        char const* time = "2025-06-01T12:00:00.000Z") {
    Json line = {{"parentUuid", nullptr},
                 {"type", "assistant"},
                 {"uuid", "u-" + std::to_string(output)},
                 {"timestamp", time},
                 {"message",
                  {{"role", "assistant"},
                   {"model", "claude-haiku-4-5"},
                   {"content", Json::array()},
                   {"usage",
                    {{"input_tokens", 10},
                     {"cache_creation_input_tokens", 100},
                     {"cache_read_input_tokens", 1000},
                     {"cache_creation", {{"ephemeral_1h_input_tokens", 40}}},
                     {"output_tokens", output}}}}}};
    if (message_id != nullptr)
        line["message"]["id"] = message_id;
    if (request_id != nullptr)
        line["requestId"] = request_id;
    return to_compact_json(line) + "\n";
}

TEST(ClaudeLogLine, becomes_a_turn_only_with_usage_worth_counting) {
    // Counts that are negative or fractional are worth nothing, so the third line comes to zero
    // like the second. The fourth has the role assistant but the outer type user, and it is the
    // outer type that decides.
    struct Case {
        char const* line;
        bool is_turn;
    } const cases[] = {
        {R"({"type":"assistant","timestamp":"2025-06-01T12:00:00Z","message":{"usage":{"cache_read_input_tokens":5}}})",
         true},
        {R"({"type":"assistant","timestamp":"2025-06-01T12:00:00Z","message":{"usage":{"input_tokens":0,"output_tokens":0}}})",
         false},
        {R"({"type":"assistant","timestamp":"2025-06-01T12:00:00Z","message":{"usage":{"input_tokens":-5,"output_tokens":1.5}}})",
         false},
        {R"({"type":"user","timestamp":"2025-06-01T12:00:00Z","message":{"role":"assistant","usage":{"input_tokens":1}}})",
         false},
        {R"({"type":"assistant","timestamp":"yesterday","message":{"usage":{"input_tokens":1}}})", false},
        {R"({"type":"assistant","message":{"usage":{"input_tokens":1}}})", false},
        {R"({"type":"assistant","timestamp":"2025-06-01T12:00:00Z","message":{"content":[]}})", false},
        {R"({"type":"assistant","timestamp":"2025-06-01T12:00:00Z","message":"usage"})", false},
    };
    for (auto const& [line, is_turn] : cases)
        EXPECT_EQ(read_claude_usage_line(line).has_value(), is_turn) << line;

    auto const turn = read_claude_usage_line(claude_line("m", "r", 7));
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->time_ms, noon);
    EXPECT_EQ(turn->key, "m:r");
    EXPECT_EQ(turn->model, "claude-haiku-4-5");
    EXPECT_EQ(turn->cache_creation_1h, 40u);
    // The key falls back from message and request id together to the message id alone, and then to
    // the line's uuid. The prefixes keep the fallback forms apart.
    EXPECT_EQ(read_claude_usage_line(claude_line("m", nullptr, 7))->key, "msg:m");
    EXPECT_EQ(read_claude_usage_line(claude_line(nullptr, "r", 7))->key, "uuid:u-7");
    // The one-hour writes never exceed all writes.
    auto const capped = read_claude_usage_line(
        R"({"type":"assistant","timestamp":"2025-06-01T12:00:00Z","message":{"usage":{"cache_creation_input_tokens":3,"cache_creation":{"ephemeral_1h_input_tokens":9}}}})");
    EXPECT_EQ(capped->cache_creation_1h, 3u);
}

TEST(ClaudeLogFile, counts_a_rewritten_turn_once_with_its_largest_counts_within_one_file) {
    TempDir dir;
    // The lines give three keys: m1:r1 twice, merged to 50; m1:r2 once; msg:m2 twice, merged to 3.
    // The line that is not JSON is passed over without ending the reading.
    write_text(dir / "a.jsonl", claude_line("m1", "r1", 5) + "not json\n" + claude_line("m1", "r1", 50) +
                                    claude_line("m1", "r2", 1) + claude_line("m2", nullptr, 2) +
                                    claude_line("m2", nullptr, 3));
    write_text(dir / "b.jsonl", claude_line("m1", "r1", 5));
    // No catalogue is loaded here, yet a cost is expected below, so the price of this model must
    // not depend on one.
    ModelPrices const prices;
    auto const turns = read_claude_usage_file(dir / "a.jsonl", prices).turns;
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns[0].output, 50u);
    EXPECT_EQ(turns[1].output, 1u);
    EXPECT_EQ(turns[2].output, 3u);
    EXPECT_EQ(turns[0].input, 10u);
    EXPECT_EQ(turns[0].cache_read, 1000u);
    EXPECT_EQ(turns[0].cache_write, 100u);
    ASSERT_TRUE(turns[0].cost);
    // Prices are per million tokens. Of the 100 cache writes, 40 are one-hour writes at 2.0 and
    // the other 60 cost 1.25, so the sum is 10 + 250 + 100 + 75 + 80 = 515, or 0.000515.
    EXPECT_DOUBLE_EQ(*turns[0].cost, (10 * 1.0 + 50 * 5.0 + 1000 * 0.1 + 60 * 1.25 + 40 * 2.0) / 1e6);
    // The same turn in another file is another turn.
    EXPECT_EQ(read_claude_usage_file(dir / "b.jsonl", prices).turns.size(), 1u);
}

TEST(AgentLogFiles, a_torn_last_line_is_skipped_and_the_lines_before_it_count) {
    TempDir dir;
    std::string const whole = claude_line("m1", "r1", 5);
    // The next line is still being written: it stops inside a multi-byte character.
    std::string const torn = claude_line("m2", "r2", 6, "2025-06-01T12:00:01Z").substr(0, 40) + "\xc3";
    write_text(dir / "a.jsonl", whole + torn);
    auto const turns = read_claude_usage_file(dir / "a.jsonl", ModelPrices{}).turns;
    ASSERT_EQ(turns.size(), 1u);
    EXPECT_EQ(turns[0].output, 5u);

    // Ten bytes are cut off, the line end and the final brace among them, so the second line is
    // incomplete JSON.
    write_text(dir / "b.jsonl", whole + whole.substr(0, whole.size() - 10));
    EXPECT_EQ(read_claude_usage_file(dir / "b.jsonl", ModelPrices{}).turns.size(), 1u);
    // A complete last line without its line end is a line.
    write_text(dir / "c.jsonl", whole + claude_line("m2", "r2", 6).substr(0, whole.size() - 1));
    // Both lines are equally long, as their ids and counts differ in single digits, so the cut at
    // whole.size() - 1 takes off just the line end.
    EXPECT_EQ(read_claude_usage_file(dir / "c.jsonl", ModelPrices{}).turns.size(), 2u);
}

TEST(AgentLogFiles, reading_ends_at_a_line_that_is_not_utf8) {
    TempDir dir;
    // A line of invalid UTF-8 ends the reading, unlike a line that is just not JSON: m2 stands
    // after it and is not counted.
    write_text(dir / "a.jsonl", claude_line("m1", "r1", 1) + "\xff\xfe\n" + claude_line("m2", "r2", 2));
    EXPECT_EQ(read_claude_usage_file(dir / "a.jsonl", ModelPrices{}).turns.size(), 1u);
    // Lines longer than the read buffer are whole lines.
    std::string long_line = claude_line("m3", "r3", 3);
    // The 11 characters are "content":[ itself, so the text lands inside the empty array and the
    // line stays valid JSON.
    long_line.insert(long_line.find("\"content\":[") + 11, "\"" + std::string(20'000, 'x') + "\"");
    // long_line already has its line end, so the next one closes a line that holds just a carriage
    // return. That line adds no turn and does not stop the reading.
    write_text(dir / "b.jsonl", long_line + "\r\n" + claude_line("m4", "r4", 4));
    EXPECT_EQ(read_claude_usage_file(dir / "b.jsonl", ModelPrices{}).turns.size(), 2u);
}

TEST(AgentLogFiles, a_line_over_the_limit_is_skipped_counted_and_the_next_lines_still_count) {
    TempDir dir;
    std::string const line = claude_line("m1", "r1", 1);
    // Longer than the read buffer too, so the skipped line spans several reads.
    std::string const too_long = std::string(20'000, 'x') + "\n";
    write_text(dir / "a.jsonl", line + too_long + claude_line("m2", "r2", 2) + too_long + too_long +
                                    claude_line("m3", "r3", 3));
    std::vector<std::string> lines;
    // The limit of 10,000 lets the turns through and drops the three lines of 20,000. The taken
    // text is a view, so it is copied to outlive the call.
    auto const skipped = for_each_log_line(
        dir / "a.jsonl", [&](std::string_view taken) { lines.emplace_back(taken); }, 10'000);
    EXPECT_EQ(skipped, 3u);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2] + "\n", claude_line("m3", "r3", 3));
    // Without a limit given, the reader's own applies, which lies above 20,000: the long lines are
    // taken and give no turn because they are not JSON, so none counts as skipped.
    EXPECT_EQ(read_claude_usage_file(dir / "a.jsonl", ModelPrices{}).skipped_lines, 0u);
}

TEST(AgentLogFiles, are_found_by_their_exact_extension_without_following_links) {
    TempDir dir;
    write_text(dir / "root/p/a.jsonl", "");
    write_text(dir / "root/p/b.JSONL", "");
    write_text(dir / "root/p/c.json", "");
    // With the search started at 0 for root, a file eight folders down is found and one nine
    // folders down is not.
    write_text(dir / "root/1/2/3/4/5/6/7/8/deep.jsonl", "");
    write_text(dir / "root/1/2/3/4/5/6/7/8/9/too-deep.jsonl", "");
    write_text(dir / "elsewhere/linked.jsonl", "");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "root/link");
    std::filesystem::create_symlink(dir / "elsewhere/linked.jsonl", dir / "root/file-link.jsonl");
    // A pipe would keep the report waiting for a writer that never comes.
    ASSERT_EQ(::mkfifo((dir / "root/p/pipe.jsonl").c_str(), 0600), 0);
    std::vector<std::filesystem::path> files;
    collect_jsonl_files(dir / "root", 0, files);
    // Directory entries come in no fixed order, so the paths are sorted before they are compared.
    std::ranges::sort(files);
    EXPECT_EQ(files, (std::vector<std::filesystem::path>{dir / "root/1/2/3/4/5/6/7/8/deep.jsonl",
                                                         dir / "root/p/a.jsonl"}));
    files.clear();
    collect_jsonl_files(dir / "missing", 0, files);
    EXPECT_TRUE(files.empty());
}

std::string codex_line(char const* time, char const* type, Json payload) {
    return to_compact_json(Json{{"timestamp", time}, {"type", type}, {"payload", std::move(payload)}}) + "\n";
}

// The running total holds a number that no test expects, so a reader that took it in place of the
// last usage would fail.
Json token_count(std::uint64_t input, std::uint64_t cached, std::uint64_t output) {
    return {{"type", "token_count"},
            {"info",
             {{"total_token_usage", {{"input_tokens", 999'999}}},
              {"last_token_usage",
               {{"input_tokens", input},
                {"cached_input_tokens", cached},
                {"output_tokens", output},
                {"reasoning_output_tokens", 0},
                {"total_tokens", input + output}}}}}};
}

Json usage_record(char const* response_id, std::uint64_t input, std::uint64_t output) {
    return {{"response_id", response_id},
            {"usage", {{"input_tokens", input}, {"output_tokens", output}, {"cache_write_input_tokens", 7}}}};
}

TEST(CodexLogFile, prices_events_with_the_current_model) {
    TempDir dir;
    // Two of these lines become turns. The null info, the counts that come to zero, the line
    // without a timestamp and the response_item with a token count give none.
    write_text(
        dir / "s.jsonl",
        codex_line("2025-06-01T12:00:00Z", "session_meta", {{"id", "s"}}) +
            codex_line("2025-06-01T12:00:01Z", "event_msg", token_count(100, 0, 10)) +
            codex_line("2025-06-01T12:00:02Z", "turn_context", {{"model", "gpt-5"}}) +
            codex_line("2025-06-01T12:00:03Z", "event_msg", token_count(1'000, 1'500, 100)) +
            codex_line("2025-06-01T12:00:04Z", "event_msg", {{"type", "token_count"}, {"info", nullptr}}) +
            codex_line("2025-06-01T12:00:05Z", "event_msg", token_count(0, 50, 0)) +
            "{\"type\":\"event_msg\",\"payload\":" + to_compact_json(token_count(1, 0, 1)) + "}\n" +
            codex_line("2025-06-01T12:00:06Z", "response_item", token_count(5, 0, 5)));
    auto const usage = read_codex_usage_file(dir / "s.jsonl", ModelPrices{});
    ASSERT_EQ(usage.turns.size(), 2u);
    // Before any turn context there is no model and no price.
    EXPECT_FALSE(usage.turns[0].cost);
    EXPECT_EQ(usage.turns[0].time_ms, noon + 1000);
    // Cached tokens are part of the input and are capped by it: 1,500 becomes 1,000, which leaves
    // 1,000 - 1,000 = 0 uncached.
    EXPECT_EQ(usage.turns[1].input, 0u);
    EXPECT_EQ(usage.turns[1].cache_read, 1'000u);
    EXPECT_EQ(usage.turns[1].output, 100u);
    EXPECT_DOUBLE_EQ(*usage.turns[1].cost, (1'000 * 0.125 + 100 * 10.0) / 1e6);
    EXPECT_TRUE(usage.rate_limits.empty());
}

TEST(CodexLogFile, records_replace_the_events_from_the_first_record_on) {
    TempDir dir;
    // The records take over from their earliest time, here 12:00:03 from the repeated r1, and not
    // from the time of the first one in the file. Events from then on are dropped, output 3 at :03
    // and output 2 at :06, while 1 at :01 and 4 at :02 stay, although 4 stands after two records.
    write_text(dir / "s.jsonl",
               codex_line("2025-06-01T12:00:00Z", "turn_context", {{"model", "gpt-5"}}) +
                   codex_line("2025-06-01T12:00:01Z", "event_msg", token_count(1, 0, 1)) +
                   codex_line("2025-06-01T12:00:05Z", "token_usage_record", usage_record("r1", 100, 10)) +
                   codex_line("2025-06-01T12:00:06Z", "event_msg", token_count(2, 0, 2)) +
                   // A repeated response is not counted again, but its earlier time still counts.
                   codex_line("2025-06-01T12:00:03Z", "token_usage_record", usage_record("r1", 100, 10)) +
                   codex_line("2025-06-01T12:00:03Z", "event_msg", token_count(3, 0, 3)) +
                   codex_line("2025-06-01T12:00:02Z", "event_msg", token_count(4, 0, 4)) +
                   codex_line("2025-06-01T12:00:07Z", "token_usage_record", usage_record("r2", 200, 20)));
    auto const usage = read_codex_usage_file(dir / "s.jsonl", ModelPrices{});
    std::vector<std::uint64_t> outputs;
    for (auto const& turn : usage.turns)
        outputs.push_back(turn.output);
    // The turns from records come first, then the events that were kept.
    EXPECT_EQ(outputs, (std::vector<std::uint64_t>{10, 20, 1, 4}));
    EXPECT_EQ(usage.turns[0].cache_write, 7u);
}

TEST(CodexLogFile, keeps_the_latest_rate_limit_snapshot_of_the_file) {
    auto const limits = [](double primary, Json secondary) {
        Json payload = token_count(1, 0, 1);
        payload["rate_limits"] = {
            {"primary", {{"used_percent", primary}, {"window_minutes", 300}, {"resets_at", 1'767'225'600}}},
            {"secondary", std::move(secondary)},
            {"plan_type", "plus"}};
        return payload;
    };
    TempDir dir;
    // Without used_percent a window is left out altogether. A negative length or a fractional
    // reset time, as in weekly, leaves the window in and turns into 0 and null.
    Json const no_share = {{"window_minutes", 10080}};
    Json const weekly = {{"used_percent", 3}, {"window_minutes", -1}, {"resets_at", 1.5}};
    // The times are :10, :05 and :10, so the tie goes to the later line in the file. Its snapshot
    // stands alone: the weekly window of the first line is not carried over.
    write_text(dir / "s.jsonl", codex_line("2025-06-01T12:00:10Z", "event_msg", limits(10, weekly)) +
                                    codex_line("2025-06-01T12:00:05Z", "event_msg", limits(20, weekly)) +
                                    codex_line("2025-06-01T12:00:10Z", "event_msg", limits(30, no_share)));
    auto const usage = read_codex_usage_file(dir / "s.jsonl", ModelPrices{});
    // The last line has the latest time (a tie) and only its primary window is readable.
    ASSERT_EQ(usage.rate_limits.size(), 1u);
    EXPECT_EQ(
        to_compact_json(to_json(usage.rate_limits[0])),
        R"({"usedPercent":30.0,"windowMinutes":300,"resetsAt":1767225600,"asOfMs":1748779210000,"planType":"plus"})");

    write_text(dir / "t.jsonl", codex_line("2025-06-01T12:00:10Z", "event_msg", limits(10, weekly)));
    auto const both = read_codex_usage_file(dir / "t.jsonl", ModelPrices{});
    ASSERT_EQ(both.rate_limits.size(), 2u);
    EXPECT_EQ(
        to_compact_json(to_json(both.rate_limits[1])),
        R"({"usedPercent":3.0,"windowMinutes":0,"resetsAt":null,"asOfMs":1748779210000,"planType":"plus"})");
}

} // namespace
} // namespace tamsu
