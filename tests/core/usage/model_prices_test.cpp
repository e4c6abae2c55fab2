/*
 * Writes a price catalogue where the loader looks for it and checks which models come back with a
 * cost, for two providers. The loader drops unusable entries one by one, and when the file as a
 * whole is missing or unreadable it gives empty prices and no error.
 */
#include "core/usage/model_prices.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::TempDir;
using testing::write_text;

TEST(ModelPrices, keep_the_priced_models_of_both_providers_in_both_cost_forms) {
    TempDir runtime;
    // An entry needs a numeric input and output price that are not both zero. A cache price of the
    // wrong type drops the whole entry, while a null or absent one is left unset. Extra members
    // such as tier are ignored.
    write_text(models_json_path(runtime.path()), R"({
      "anthropic": {"models": {
        "only-two": {"cost": {"input": 3, "output": 15}},
        "all-four": {"cost": {"input": 3, "output": 15, "cache_read": 0.3, "cache_write": 3.75, "tier": 9}},
        "nulls": {"cost": {"input": 1, "output": 2, "cache_read": null}},
        "as-array": {"cost": [1, 2, null, 4]},
        "free": {"cost": {"input": 0, "output": 0}},
        "output-only": {"cost": {"input": 0, "output": 0.5}},
        "text-price": {"cost": {"input": "3", "output": 15}},
        "no-output": {"cost": {"input": 3}},
        "no-cost": {"name": "x"},
        "short-array": {"cost": [1]},
        "bad-cache": {"cost": {"input": 1, "output": 1, "cache_write": "x"}}
      }},
      "openai": {"models": {"gpt-5": {"cost": {"input": 1.25, "output": 10}}}},
      "other": {"models": {"m": {"cost": {"input": 1, "output": 1}}}}
    })");
    auto const prices = load_model_prices(runtime.path());
    // The array form gives input, output, cache read and cache write by position, so the null in
    // [1, 2, null, 4] leaves cache read unset and 4 is the write price.
    std::map<std::string, ModelCost, std::less<>> const anthropic{
        {"only-two", {3, 15, std::nullopt, std::nullopt}},     {"all-four", {3, 15, 0.3, 3.75}},
        {"nulls", {1, 2, std::nullopt, std::nullopt}},         {"as-array", {1, 2, std::nullopt, 4}},
        {"output-only", {0, 0.5, std::nullopt, std::nullopt}},
    };
    EXPECT_EQ(prices.anthropic, anthropic);
    ASSERT_EQ(prices.openai.size(), 1u);
    EXPECT_EQ(prices.openai.at("gpt-5"), (ModelCost{1.25, 10, std::nullopt, std::nullopt}));
}

TEST(ModelPrices, are_empty_without_a_readable_catalogue) {
    TempDir runtime;
    EXPECT_TRUE(load_model_prices(std::nullopt).anthropic.empty());
    EXPECT_TRUE(load_model_prices(runtime.path()).anthropic.empty());
    // The three fail at different depths: the text itself, the root and the models member.
    for (char const* text : {"not json", "[1]", R"({"anthropic": {"models": []}})"}) {
        write_text(models_json_path(runtime.path()), text);
        auto const prices = load_model_prices(runtime.path());
        EXPECT_TRUE(prices.anthropic.empty() && prices.openai.empty()) << text;
    }
    write_text(models_json_path(runtime.path()),
               R"({"anthropic": {"models": {"a": {"cost": {"input": 1, "output": 1}}}}})");
    auto const only_anthropic = load_model_prices(runtime.path());
    EXPECT_EQ(only_anthropic.anthropic.size(), 1u);
    EXPECT_TRUE(only_anthropic.openai.empty());
}

} // namespace
} // namespace tamsu
