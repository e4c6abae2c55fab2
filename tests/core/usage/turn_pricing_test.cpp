#include "core/usage/turn_pricing.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

TEST(ClaudeModelIds, normalise_to_one_canonical_id_per_price) {
    struct Case {
        char const* model;
        std::optional<std::string> canonical;
    } const cases[] = {
        {"anthropic/Claude-Sonnet-4.5", "claude-sonnet-4-5"},
        {"  claude-opus-4-20250514 ", "claude-opus-4"},
        {"claude-opus-4-thinking", "claude-opus-4"},
        {"claude-opus-4-thinking-thinking", "claude-opus-4"},
        {"claude-opus-4-9", "claude-opus-4-8"},
        {"claude-opus-4-1-20250805", "claude-opus-4-1"},
        {"claude-sonnet-4-20250514", "claude-sonnet-4"},
        {"claude-sonnet-4", "claude-sonnet-4"},
        {"claude-sonnet-4-7", "claude-sonnet-4-6"},
        {"claude-3-5-sonnet-20241022", "claude-sonnet-3-5"},
        {"claude-3-5-haiku-20241022", "claude-haiku-3-5"},
        {"claude-3-7-sonnet-20250219", std::nullopt},
        {"claude-fable-5.1", "claude-fable-5-1"},
        {"claude-fable-5", "claude-fable-5"},
        {"claude-haiku-3", "claude-haiku-3"},
        {"gpt-5", std::nullopt},
        {"", std::nullopt},
    };
    for (auto const& [model, canonical] : cases)
        EXPECT_EQ(normalize_claude_model(model), canonical) << model;
}

TEST(ClaudeTurnPrice, follows_the_built_in_table_and_the_long_context_tier) {
    ModelPrices const none;
    struct Case {
        char const* model;
        std::uint64_t input, output, cache_read, cache_creation, cache_creation_1h;
        double expected;
    } const cases[] = {
        // Above 200,000 input tokens the long-context price applies to the excess.
        {"claude-sonnet-4-5", 300'000, 0, 0, 0, 0, (200'000 * 3.0 + 100'000 * 6.0) / 1e6},
        {"anthropic/Claude-Sonnet-4.5", 0, 250'000, 0, 0, 0, (200'000 * 15.0 + 50'000 * 22.5) / 1e6},
        // One-hour writes are a part of all writes and are charged at their own price.
        {"claude-haiku-4-5", 0, 0, 0, 1'000, 400, (600 * 1.25 + 400 * 2.0) / 1e6},
        // The one-hour count never exceeds the writes.
        {"claude-haiku-4-5", 0, 0, 0, 1'000, 5'000, 1'000 * 2.0 / 1e6},
        {"claude-opus-4-20250514", 1'000'000, 1'000'000, 0, 0, 0, 15.0 + 75.0},
        {"claude-opus-4-9", 1'000'000, 1'000'000, 0, 0, 0, 5.0 + 25.0},
        {"claude-fable-5-1", 0, 0, 1'000'000, 0, 0, 0.25},
        {"claude-fable-5", 0, 0, 1'000'000, 0, 0, 1.0},
        // Sonnet 4.6 has no tier.
        {"claude-sonnet-4-7", 300'000, 0, 0, 0, 0, 300'000 * 3.0 / 1e6},
        // The write thresholds split 200,000 in the share of the one-hour writes.
        {"claude-sonnet-4", 0, 0, 0, 400'000, 100'000,
         (150'000 * 3.75 + 150'000 * 7.5 + 50'000 * 6.0 + 50'000 * 12.0) / 1e6},
    };
    for (auto const& c : cases) {
        auto const price = price_claude_turn(none, c.model, c.input, c.output, c.cache_read, c.cache_creation,
                                             c.cache_creation_1h);
        ASSERT_TRUE(price) << c.model;
        EXPECT_DOUBLE_EQ(*price, c.expected) << c.model;
    }
    EXPECT_EQ(price_claude_turn(none, std::nullopt, 10, 10, 0, 0, 0), std::nullopt);
    EXPECT_EQ(price_claude_turn(none, "gpt-5", 10, 10, 0, 0, 0), std::nullopt);
}

TEST(ClaudeTurnPrice, prefers_the_catalogue_by_raw_then_canonical_id_yet_keeps_the_tier) {
    ModelPrices prices;
    prices.anthropic["claude-sonnet-4-5-20250929"] = {4, 20, std::nullopt, std::nullopt};
    prices.anthropic["claude-haiku-4-5"] = {2, 10, 0.5, 3};
    // Raw id found: cache prices derive from the input price; the tier still applies.
    EXPECT_DOUBLE_EQ(*price_claude_turn(prices, "claude-sonnet-4-5-20250929", 300'000, 0, 10, 100, 0),
                     (200'000 * 4.0 + 100'000 * 6.0 + 10 * 0.4 + 100 * 5.0) / 1e6);
    // Canonical id found; the one-hour price is twice the input price.
    EXPECT_DOUBLE_EQ(*price_claude_turn(prices, "Claude-Haiku-4.5", 1, 1, 1, 10, 4),
                     (2.0 + 10.0 + 0.5 + 6 * 3.0 + 4 * 4.0) / 1e6);
}

TEST(CodexTurnPrice, takes_the_first_matching_built_in_row) {
    ModelPrices const none;
    struct Case {
        char const* model;
        std::optional<double> input_price; // per million tokens
    } const cases[] = {
        {"gpt-5.5-pro", 30},          {"GPT-5.5", 5},          {"gpt-5.6-luna", 1},     {"gpt-5.6-sol", 5},
        {"gpt-5.6-terra", 2.5},       {"gpt-5.4", 2.5},        {"gpt-5.4-mini", 0.75},  {"gpt-5.4-nano", 0.2},
        {"gpt-5.4-codex-mini", 1.25}, {"gpt-5.3-codex", 1.75}, {"gpt-5.1-codex", 1.25}, {"gpt-5-codex", 1.25},
        {"o3", std::nullopt},
    };
    for (auto const& [model, input_price] : cases) {
        auto const price = price_codex_turn(none, model, 1'000'000, 0, 0);
        ASSERT_EQ(price.has_value(), input_price.has_value()) << model;
        if (price) {
            EXPECT_DOUBLE_EQ(*price, *input_price) << model;
        }
    }
    EXPECT_EQ(price_codex_turn(none, std::nullopt, 1, 0, 1), std::nullopt);
    // Cached input is a part of input; more cached than input prices all input as cached.
    EXPECT_DOUBLE_EQ(*price_codex_turn(none, "gpt-5", 1'000, 1'500, 0), 1'000 * 0.125 / 1e6);
    EXPECT_DOUBLE_EQ(*price_codex_turn(none, "gpt-5", 1'000, 400, 100),
                     (600 * 1.25 + 400 * 0.125 + 100 * 10.0) / 1e6);
}

TEST(CodexTurnPrice, looks_the_model_up_without_its_variant_and_date) {
    ModelPrices prices;
    prices.openai["gpt-5"] = {2, 20, std::nullopt, 99};
    prices.openai["gpt-9"] = {3, 30, 1, std::nullopt};
    // gpt-5-codex is looked up as itself, then as gpt-5.
    EXPECT_DOUBLE_EQ(*price_codex_turn(prices, "gpt-5-codex", 1'000'000, 500'000, 0), 1.0 + 0.1);
    EXPECT_DOUBLE_EQ(*price_codex_turn(prices, "gpt-9-codex-spark-20250101", 0, 0, 1'000'000), 30.0);
    EXPECT_DOUBLE_EQ(*price_codex_turn(prices, "gpt-9-20250101", 1'000'000, 1'000'000, 0), 1.0);
    // Not in the catalogue: the built-in rows still apply, and nothing else is priced.
    EXPECT_DOUBLE_EQ(*price_codex_turn(prices, "gpt-5.5", 1'000'000, 0, 0), 5.0);
    EXPECT_EQ(price_codex_turn(prices, "o4-mini", 1'000'000, 0, 0), std::nullopt);
}

} // namespace
} // namespace tamsu
