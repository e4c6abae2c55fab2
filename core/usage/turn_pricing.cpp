/*
 * Prices one Claude or Codex turn in US dollars from its token counts. The model text is trimmed
 * and lowercased before it is matched; a Claude model must also reduce to a canonical id, or the
 * turn has no price. A price found in the caller's ModelPrices takes the place of the built-in
 * row. Rows hold dollars per million tokens, so each sum is divided by 1'000'000 at its end.
 * Nothing is kept between calls.
 */
#include "core/usage/turn_pricing.h"

#include "core/support/ascii_text.h"
#include "core/support/unicode_text.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tamsu {

namespace {

// Rows are filled by position, so a change in the order of these fields has to be made in every
// braced row as well.
struct ClaudeRow {
    double input, output, cache_read, cache_write_5m, cache_write_1h;
};

struct ClaudeRule {
    std::string_view contains;
    std::string_view also_contains; // a second spelling of the same family, or empty
    std::string_view canonical;
};

// The first matching rule wins, so a longer name has to stand before a name it contains. Were
// "opus-4" ahead of "opus-4-1", "claude-opus-4-1" would stop there, fail the base-release test and
// be priced as "claude-opus-4-8", at 5 instead of 15 for input.
constexpr std::array<ClaudeRule, 18> claude_rules{{
    {"fable-5-1", {}, "claude-fable-5-1"},
    {"fable-5", {}, "claude-fable-5"},
    {"opus-5", {}, "claude-opus-5"},
    {"opus-4-8", {}, "claude-opus-4-8"},
    {"opus-4-7", {}, "claude-opus-4-7"},
    {"opus-4-6", {}, "claude-opus-4-6"},
    {"opus-4-5", {}, "claude-opus-4-5"},
    {"opus-4-1", {}, "claude-opus-4-1"},
    {"opus-4", {}, "claude-opus-4"},
    {"sonnet-5", {}, "claude-sonnet-5"},
    {"sonnet-4-6", {}, "claude-sonnet-4-6"},
    {"sonnet-4-5", {}, "claude-sonnet-4-5"},
    {"sonnet-4", {}, "claude-sonnet-4"},
    {"sonnet-3-7", {}, "claude-sonnet-3-7"},
    {"sonnet-3-5", "3-5-sonnet", "claude-sonnet-3-5"},
    {"haiku-4-5", {}, "claude-haiku-4-5"},
    {"haiku-3-5", "3-5-haiku", "claude-haiku-3-5"},
    {"haiku-3", {}, "claude-haiku-3"},
}};

// Exact ids are tested before the prefix that would also take them. The last return accepts
// whatever is left, so a new family in claude_rules needs its own test here, or it silently gets
// the lowest prices.
ClaudeRow built_in_claude_row(std::string_view canonical) {
    if (canonical == "claude-fable-5-1")
        return {10, 50, 0.25, 12.5, 20};
    if (canonical == "claude-fable-5")
        return {10, 50, 1, 12.5, 20};
    if (canonical == "claude-opus-4-1" || canonical == "claude-opus-4")
        return {15, 75, 1.5, 18.75, 30};
    if (canonical.starts_with("claude-opus-"))
        return {5, 25, 0.5, 6.25, 10};
    if (canonical == "claude-sonnet-5")
        return {2, 10, 0.2, 2.5, 4};
    if (canonical.starts_with("claude-sonnet-"))
        return {3, 15, 0.3, 3.75, 6};
    if (canonical == "claude-haiku-4-5")
        return {1, 5, 0.1, 1.25, 2};
    if (canonical == "claude-haiku-3-5")
        return {0.8, 4, 0.08, 1, 1.6};
    return {0.25, 1.25, 0.03, 0.3, 0.5}; // claude-haiku-3
}

// Against the built-in Sonnet row this doubles the input and cache prices and takes output from 15
// to 22.5. It is fixed: a catalogue price changes only the part of a turn below the threshold.
constexpr ClaudeRow long_context_row{6, 22.5, 0.6, 7.5, 12};
constexpr double long_context_threshold = 200'000;

bool has_long_context_tier(std::string_view canonical) {
    return canonical == "claude-sonnet-4" || canonical == "claude-sonnet-4-5";
}

std::string trimmed_lower(std::string_view text) {
    return to_ascii_lower(trim_white_space(text));
}

void replace_all(std::string& text, char from, char to) {
    std::ranges::replace(text, from, to);
}

// The base amount is charged at the base price up to its threshold, the rest at the
// long-context price.
double tiered(double amount, double threshold, double base_price, double long_price) {
    // With 250'000 tokens, a threshold of 200'000 and prices 3 and 6, this gives 600'000 + 300'000
    // = 900'000, which the caller's division turns into 0.90 dollars.
    double const base = std::min(amount, threshold);
    return base * base_price + std::max(amount - threshold, 0.0) * long_price;
}

struct CodexRow {
    double input, output, cached_input;
};

// Tests look for a part of the id, so the order goes from special to general: "gpt-5.5-pro" also
// contains "gpt-5.5", and "gpt-5" is part of every name tested above it. An unlisted "gpt-5.6"
// therefore ends at the "gpt-5" price, while an id without "gpt-5" gets none.
std::optional<CodexRow> built_in_codex_row(std::string_view id) {
    auto const has = [id](std::string_view text) { return id.find(text) != std::string_view::npos; };
    if (has("gpt-5.5-pro") || has("gpt-5.4-pro"))
        return CodexRow{30, 180, 30};
    if (has("gpt-5.6-luna"))
        return CodexRow{1, 6, 0.1};
    if (has("gpt-5.6-sol") || has("gpt-5.5"))
        return CodexRow{5, 30, 0.5};
    // Without the two exclusions "gpt-5.4-mini" and "gpt-5.4-nano" would be caught here and never
    // reach their own lower rows.
    if (has("gpt-5.6-terra") || (has("gpt-5.4") && !has("mini") && !has("nano")))
        return CodexRow{2.5, 15, 0.25};
    if (has("gpt-5.4-mini"))
        return CodexRow{0.75, 4.5, 0.075};
    if (has("gpt-5.4-nano"))
        return CodexRow{0.2, 1.25, 0.02};
    if (has("gpt-5.3") || has("gpt-5.2"))
        return CodexRow{1.75, 14, 0.175};
    if (has("gpt-5.1") || has("gpt-5"))
        return CodexRow{1.25, 10, 0.125};
    return std::nullopt;
}

// Appends the full id first, as callers take the first hit. At most one suffix goes:
// "gpt-5-codex-spark" adds "gpt-5". `id` must not refer to an element of `candidates`, which may
// move as the list grows.
void add_without_suffixes(std::vector<std::string>& candidates, std::string const& id) {
    candidates.push_back(id);
    for (std::string_view suffix : {"-codex-spark", "-codex"})
        if (id.ends_with(suffix))
            candidates.push_back(id.substr(0, id.size() - suffix.size()));
}

// The catalogue ids a Codex model may stand under: as written, without its variant suffix,
// without its date stamp.
std::vector<std::string> codex_candidates(std::string const& id) {
    std::vector<std::string> candidates;
    add_without_suffixes(candidates, id);
    auto const dash = id.rfind('-');
    if (dash != std::string::npos) {
        std::string_view const piece = std::string_view(id).substr(dash + 1);
        // A stamp is one piece of eight characters: "gpt-5.1-codex-20250101" yields itself, then
        // "gpt-5.1-codex", then "gpt-5.1".
        if (piece.size() == 8 && piece.starts_with("20")) {
            std::string const undated = id.substr(0, dash);
            add_without_suffixes(candidates, undated);
        }
    }
    return candidates;
}

} // namespace

// For the family "opus-4", "claude-opus-4" and "claude-opus-4-20250514" are base releases, also
// with "-thinking" behind them; "claude-opus-4-9" is not, as "9" is no date stamp.
bool is_base_release(std::string_view id, std::string_view family_base) {
    while (id.ends_with("-thinking"))
        id.remove_suffix(std::string_view("-thinking").size());
    if (id.ends_with(family_base))
        return true;
    auto const dash = id.rfind('-');
    if (dash == std::string_view::npos)
        return false;
    std::string_view const piece = id.substr(dash + 1);
    return piece.size() == 8 && piece.starts_with("20");
}

std::optional<std::string> normalize_claude_model(std::string_view model) {
    std::string key = trimmed_lower(model);
    if (key.starts_with("anthropic/"))
        key.erase(0, std::string_view("anthropic/").size());
    // Lets "claude-sonnet-4.5" match the rule "sonnet-4-5".
    replace_all(key, '.', '-');
    // An empty text is found in every string, so without the first test a rule with no second
    // spelling would match any model.
    auto const has = [&key](std::string_view text) {
        return !text.empty() && key.find(text) != std::string::npos;
    };
    for (auto const& rule : claude_rules) {
        if (!has(rule.contains) && !has(rule.also_contains))
            continue;
        // Only point releases without a rule of their own get here and fail the test. They take
        // the price of a later release: "claude-opus-4-9" would otherwise cost three times as
        // much.
        if (rule.contains == "opus-4" && !is_base_release(key, "opus-4"))
            return "claude-opus-4-8";
        if (rule.contains == "sonnet-4" && !is_base_release(key, "sonnet-4"))
            return "claude-sonnet-4-6";
        return std::string(rule.canonical);
    }
    return std::nullopt;
}

TurnPrice price_claude_turn(ModelPrices const& prices, std::optional<std::string_view> model,
                            std::uint64_t input, std::uint64_t output, std::uint64_t cache_read,
                            std::uint64_t cache_creation, std::uint64_t cache_creation_1h) {
    if (!model)
        return std::nullopt;
    auto const canonical = normalize_claude_model(*model);
    if (!canonical)
        return std::nullopt;

    ClaudeRow row = built_in_claude_row(*canonical);
    // The id as written is looked up before the canonical one, so a catalogue entry for a dated
    // release beats the entry of its family.
    std::string const raw = trimmed_lower(*model);
    auto found = prices.anthropic.find(raw);
    if (found == prices.anthropic.end())
        found = prices.anthropic.find(*canonical);
    if (found != prices.anthropic.end()) {
        ModelCost const& cost = found->second;
        // Missing cache prices follow from the input price: 3 gives 0.3 for reads and 3.75 for
        // writes. The one-hour price is always derived, here 6.
        row = {cost.input, cost.output, cost.cache_read.value_or(cost.input / 10),
               cost.cache_write.value_or(cost.input * 1.25), cost.input * 2};
    }

    // The one-hour writes are part of all writes; the cap keeps `w5` from going below zero when
    // the counts disagree.
    double const w1 = static_cast<double>(std::min(cache_creation_1h, cache_creation));
    double const w5 = static_cast<double>(cache_creation) - w1;
    double const in = static_cast<double>(input);
    double const out = static_cast<double>(output);
    double const read = static_cast<double>(cache_read);
    if (!has_long_context_tier(*canonical))
        return (in * row.input + out * row.output + read * row.cache_read + w5 * row.cache_write_5m +
                w1 * row.cache_write_1h) /
               1'000'000;

    // Both kinds of cache write share one threshold by their proportion. Of 400'000 written tokens
    // with 100'000 for one hour, the share is 0.25, so the thresholds are 50'000 and 150'000. The
    // test for zero avoids 0 / 0, which would make the whole cost NaN.
    double const one_hour_share = cache_creation == 0 ? 0 : w1 / static_cast<double>(cache_creation);
    // Input, output and cache reads each have the full threshold to themselves: 150'000 input and
    // 150'000 read tokens both stay at the base price.
    double const cost = tiered(in, long_context_threshold, row.input, long_context_row.input) +
                        tiered(out, long_context_threshold, row.output, long_context_row.output) +
                        tiered(read, long_context_threshold, row.cache_read, long_context_row.cache_read) +
                        tiered(w5, (1 - one_hour_share) * long_context_threshold, row.cache_write_5m,
                               long_context_row.cache_write_5m) +
                        tiered(w1, one_hour_share * long_context_threshold, row.cache_write_1h,
                               long_context_row.cache_write_1h);
    return cost / 1'000'000;
}

TurnPrice price_codex_turn(ModelPrices const& prices, std::optional<std::string_view> model,
                           std::uint64_t input, std::uint64_t cached_input, std::uint64_t output) {
    if (!model)
        return std::nullopt;
    std::string const id = trimmed_lower(*model);

    std::optional<CodexRow> row;
    if (!prices.openai.empty()) {
        for (auto const& candidate : codex_candidates(id)) {
            auto const found = prices.openai.find(candidate);
            if (found == prices.openai.end())
                continue;
            ModelCost const& cost = found->second;
            row = CodexRow{cost.input, cost.output, cost.cache_read.value_or(cost.input / 10)};
            break;
        }
    }
    // The built-in search gets the whole id, since it matches parts and needs no suffix or date
    // removed.
    if (!row)
        row = built_in_codex_row(id);
    if (!row)
        return std::nullopt;

    // The cap keeps the unsigned subtraction below from wrapping. For "gpt-5.1" with 1'000 input,
    // 400 of it cached, and 100 output, the built-in row gives 750 + 50 + 1'000 = 1'800, or 0.0018
    // dollars.
    std::uint64_t const cached = std::min(input, cached_input);
    return (static_cast<double>(input - cached) * row->input +
            static_cast<double>(cached) * row->cached_input + static_cast<double>(output) * row->output) /
           1'000'000;
}

} // namespace tamsu
