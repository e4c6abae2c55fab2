/*
 * Sums turns into totals, writes the usage records as JSON and turns timestamp texts into epoch
 * milliseconds. The JSON of an agent or session nests that of its totals. A timestamp is cut at
 * fixed columns into date and time, then into an optional fraction and a zone; the zone's offset
 * is taken off last, so the result is in UTC.
 */
#include "core/usage/usage_records.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

namespace tamsu {

// The turn counters matter here: a turn with no tokens and no cost still raises one of them, so
// its totals are not empty.
bool UsageTotals::is_empty() const {
    return input_tokens == 0 && output_tokens == 0 && cache_read_tokens == 0 && cache_write_tokens == 0 &&
           cost_usd == 0 && priced_turns == 0 && unpriced_turns == 0;
}

namespace {

// Counts read from others' logs may be anything: a total stops at the largest count rather than
// wrapping round to a small one.
std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    // The builtin returns true on overflow, when `sum` holds the wrapped value and must not be
    // used.
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

} // namespace

std::uint64_t UsageTotals::token_sum() const {
    return saturating_sum(saturating_sum(input_tokens, output_tokens),
                          saturating_sum(cache_read_tokens, cache_write_tokens));
}

void UsageTotals::add_turn(std::uint64_t input, std::uint64_t output, std::uint64_t cache_read,
                           std::uint64_t cache_write, std::optional<double> priced_cost) {
    input_tokens = saturating_sum(input_tokens, input);
    output_tokens = saturating_sum(output_tokens, output);
    cache_read_tokens = saturating_sum(cache_read_tokens, cache_read);
    cache_write_tokens = saturating_sum(cache_write_tokens, cache_write);
    // A cost of 0 still counts as priced. Only a missing cost raises the other counter, which
    // shows that `cost_usd` does not cover all turns.
    if (priced_cost) {
        cost_usd += *priced_cost;
        ++priced_turns;
    } else {
        ++unpriced_turns;
    }
}

Json to_json(UsageTotals const& totals) {
    Json json = Json::object();
    json["inputTokens"] = totals.input_tokens;
    json["outputTokens"] = totals.output_tokens;
    json["cacheReadTokens"] = totals.cache_read_tokens;
    json["cacheWriteTokens"] = totals.cache_write_tokens;
    json["costUsd"] = totals.cost_usd;
    json["pricedTurns"] = totals.priced_turns;
    json["unpricedTurns"] = totals.unpriced_turns;
    return json;
}

Json to_json(AgentUsage const& usage) {
    Json json = Json::object();
    json["agent"] = usage.agent;
    json["today"] = to_json(usage.today);
    json["week"] = to_json(usage.week);
    return json;
}

Json to_json(SessionUsage const& usage) {
    Json json = Json::object();
    json["sessionId"] = usage.session_id;
    json["week"] = to_json(usage.week);
    return json;
}

Json to_json(RateWindow const& window) {
    Json json = Json::object();
    // JSON has no form for NaN or infinity, so such a percentage becomes null.
    json["usedPercent"] = std::isfinite(window.used_percent) ? Json(window.used_percent) : Json(nullptr);
    json["windowMinutes"] = window.window_minutes;
    json["resetsAt"] = window.resets_at ? Json(*window.resets_at) : Json(nullptr);
    json["asOfMs"] = window.as_of_ms;
    json["planType"] = window.plan_type ? Json(*window.plan_type) : Json(nullptr);
    return json;
}

namespace {

// A decimal integer that may carry one leading sign, and nothing else.
std::optional<std::int64_t> signed_number(std::string_view text) {
    // std::from_chars reads a minus sign but refuses a plus sign.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    std::int64_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The check of `end` turns away texts such as "1x", of which from_chars would read just the
    // front.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Offset of the zone text east of UTC in seconds; nothing for a zone that does not read.
std::optional<std::int64_t> zone_offset_seconds(std::string_view zone) {
    // A time without a zone counts as UTC.
    if (zone.empty() || zone == "Z" || zone == "z")
        return 0;
    if ((zone[0] != '+' && zone[0] != '-') || zone.size() < 3)
        return std::nullopt;
    auto const hours = signed_number(zone.substr(1, 2));
    if (!hours)
        return std::nullopt;
    std::optional<std::int64_t> minutes;
    // Minutes start after the colon in "+05:30" and right after the hours in "+0530"; "+05" has
    // none. The first two give 5 * 3600 + 30 * 60 = 19'800.
    if (zone.size() >= 6)
        minutes = signed_number(zone.substr(4, 2));
    else if (zone.size() == 5)
        minutes = signed_number(zone.substr(3, 2));
    std::int64_t const offset = *hours * 3600 + minutes.value_or(0) * 60;
    return zone[0] == '+' ? offset : -offset;
}

} // namespace

std::optional<std::int64_t> parse_usage_timestamp(std::string_view text) {
    // The length test has to come first, as the fixed columns read below reach up to the 19th
    // character. The character between date and time is not looked at, so "T" and a space both
    // work.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    auto const field = [text](std::size_t from, std::size_t length) {
        return signed_number(text.substr(from, length));
    };
    auto const year = field(0, 4), month = field(5, 2), day = field(8, 2);
    auto const hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;

    std::int64_t milliseconds = 0;
    std::string_view rest = text.substr(19);
    if (rest.starts_with('.')) {
        std::size_t digits = 1;
        while (digits < rest.size() && is_digit(rest[digits]))
            ++digits;
        // Cut or padded to three digits, ".5" gives 500 and ".123456" gives 123. A lone "." gives
        // "000", so the number below always has digits to read.
        std::string fraction(rest.substr(1, std::min<std::size_t>(digits - 1, 3)));
        fraction.resize(3, '0');
        milliseconds = *signed_number(fraction);
    }
    std::size_t zone_start = 0;
    while (zone_start < rest.size() && (is_digit(rest[zone_start]) || rest[zone_start] == '.'))
        ++zone_start;
    auto const offset = zone_offset_seconds(rest.substr(zone_start));
    if (!offset)
        return std::nullopt;

    // Day 31 of a short month runs on into the next one, as the calendar arithmetic does.
    using namespace std::chrono;
    // The day is added as a plain count from the first of the month: 31 February 2025 becomes 3
    // March.
    auto const first_of_month = year_month_day(std::chrono::year(static_cast<int>(*year)),
                                               std::chrono::month(static_cast<unsigned>(*month)), 1d);
    std::int64_t const days = sys_days(first_of_month).time_since_epoch().count() + (*day - 1);
    // A zone east of UTC is ahead of it, so its offset is subtracted: 12:34 at +05:30 is 07:04
    // UTC.
    std::int64_t const seconds = days * 86'400 + *hour * 3'600 + *minute * 60 + *second - *offset;
    // The fraction is added before 1970 too: half a second before the epoch is -1 * 1'000 + 500 =
    // -500.
    return seconds * 1'000 + milliseconds;
}

} // namespace tamsu
