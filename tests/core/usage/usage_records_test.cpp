/*
 * Pins the small value types of usage accounting: how timestamps become milliseconds since the
 * epoch, how token totals add up near the top of their range, and the exact JSON text of totals
 * and rate windows. The tests share no state apart from one reference time, from which the
 * expected timestamps are offset.
 */
#include "core/usage/usage_records.h"

#include <gtest/gtest.h>
#include <limits>

namespace tamsu {
namespace {

constexpr std::int64_t june_first_12_34_56 = 1'748'781'296'000; // 2025-06-01T12:34:56Z

TEST(UsageTimestamp, reads_the_forms_the_logs_and_providers_write) {
    struct Case {
        char const* text;
        std::optional<std::int64_t> expected;
    } const cases[] = {
        {"2025-06-01T12:34:56Z", june_first_12_34_56},
        {"2025-06-01T12:34:56z", june_first_12_34_56},
        {"2025-06-01 12:34:56", june_first_12_34_56},
        {"2025-06-01T12:34:56.789Z", june_first_12_34_56 + 789},
        {"2025-06-01T12:34:56.5Z", june_first_12_34_56 + 500},
        {"2025-06-01T12:34:56.123456Z", june_first_12_34_56 + 123},
        {"2025-06-01T12:34:56.Z", june_first_12_34_56},
        {"2025-06-01T12:34:56+02:00", june_first_12_34_56 - 2 * 3'600'000},
        {"2025-06-01T12:34:56+0530", june_first_12_34_56 - 19'800'000},
        {"2025-06-01T12:34:56+05", june_first_12_34_56 - 5 * 3'600'000},
        {"2025-06-01T12:34:56-01:30", june_first_12_34_56 + 5'400'000},
        {"2025-06-01T12:34:56.250+01:00", june_first_12_34_56 - 3'600'000 + 250},
        // Day 31 of a short month runs on into the next month.
        {"2025-02-31T00:00:00Z", 1'740'960'000'000}, // 2025-03-03T00:00:00Z
        {"1970-01-01T00:00:00Z", 0},
        {"1969-12-31T23:59:59Z", -1000},
        {"2025-06-01T12:34:56X", std::nullopt},
        {"2025-06-01T12:34:56+", std::nullopt},
        {"2025-06-01T12:34:56+ab:00", std::nullopt},
        {"2025-13-01T12:34:56Z", std::nullopt},
        {"2025-00-01T12:34:56Z", std::nullopt},
        {"2025-06-32T12:34:56Z", std::nullopt},
        {"2025-06-01T12:34", std::nullopt},
        {"2025/06/01T12:34:56Z", std::nullopt},
        {"2025-06-01Tab:34:56Z", std::nullopt},
        {"", std::nullopt},
    };
    // A time without a zone is read as UTC. An offset is subtracted to reach UTC: +0530 takes away
    // 5 * 3600000 + 30 * 60000 = 19800000 ms. Fractions are cut to milliseconds, so .5 gives 500
    // and .123456 gives 123. Days are checked against 31 and not against the month, whereas month
    // 0 or 13 is refused.
    for (auto const& [text, expected] : cases)
        EXPECT_EQ(parse_usage_timestamp(text), expected) << text;
}

TEST(UsageTotals, stop_at_the_largest_count_instead_of_wrapping) {
    std::uint64_t const most = std::numeric_limits<std::uint64_t>::max();
    UsageTotals totals;
    // Starts the counts at or next to the limit, so that the second turn would wrap them: most - 1
    // + 5 would otherwise come out as 3.
    totals.add_turn(most - 1, most, 1, 0, std::nullopt);
    totals.add_turn(5, 5, most, 7, std::nullopt);
    EXPECT_EQ(totals.input_tokens, most);
    EXPECT_EQ(totals.output_tokens, most);
    EXPECT_EQ(totals.cache_read_tokens, most);
    // A count that stays in range adds up normally, even while its neighbours are held at the
    // limit.
    EXPECT_EQ(totals.cache_write_tokens, 7u);
    // The sum over the counts is held at the limit too, as adding the fields plainly would wrap
    // again.
    EXPECT_EQ(totals.token_sum(), most);
}

TEST(UsageRecords, are_written_with_their_members_in_order) {
    // The cost is a floating-point number and is written as 0.0 even when zero, unlike the whole
    // counts.
    EXPECT_EQ(to_compact_json(to_json(UsageTotals{})),
              R"({"inputTokens":0,"outputTokens":0,"cacheReadTokens":0,"cacheWriteTokens":0,"costUsd":0.0,)"
              R"("pricedTurns":0,"unpricedTurns":0})");

    // JSON has no form for NaN, so the percentage has to come out as null. The two empty optionals
    // are written as null too, not left out.
    RateWindow window{std::numeric_limits<double>::quiet_NaN(), 300, std::nullopt, 42, std::nullopt};
    EXPECT_EQ(to_compact_json(to_json(window)),
              R"({"usedPercent":null,"windowMinutes":300,"resetsAt":null,"asOfMs":42,"planType":null})");
    window = {12.5, 10080, 1'767'225'600, 7, "plus"};
    EXPECT_EQ(
        to_compact_json(to_json(window)),
        R"({"usedPercent":12.5,"windowMinutes":10080,"resetsAt":1767225600,"asOfMs":7,"planType":"plus"})");
}

} // namespace
} // namespace tamsu
