/*
 * Checks reading and changing one named value, here "model", for each agent in the config text.
 * Both functions take the text itself and neither reports an error: a text that cannot be parsed
 * reads as an empty list and is handed back unchanged by the setter.
 */
#include "core/config/agent_models.h"
#include "tests/core/config/config_text.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::canonical;
using testing::compact;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The order comes from the agent names, not from the text, so build precedes plan. An entry is
// passed over when it is no object, has no model, or has a model that is not a string.
TEST(AgentModels, models_are_read_sorted_by_agent_name) {
    char const* text =
        R"({"agent": {"plan": {"model": "a/p"}, "general": {"prompt": "x"}, "build": {"model": "a/b"},
                           "n": {"model": 3}, "s": "text", "planner": {"model": "a/q"}}})";
    EXPECT_EQ(read_config_models(text, "model"),
              (Pairs{{"build", "a/b"}, {"plan", "a/p"}, {"planner", "a/q"}}));
    EXPECT_EQ(read_config_models("", "model"), Pairs{});
    EXPECT_EQ(read_config_models("{", "model"), Pairs{});
}

TEST(AgentModels, setting_and_removing_members_of_an_agent) {
    struct Case {
        char const* what;
        char const* text;
        char const* agent;
        // An empty optional asks for removal; a text asks for the member to be set.
        std::optional<std::string_view> value;
        char const* expected;
    } const cases[] = {
        {"empty text", "", "build", "m", R"({"agent":{"build":{"model":"m"}}})"},
        {"empty text, removal", "", "build", std::nullopt, "{}"},
        {"number replaced", R"({"agent": {"b": {"model": 3}}})", "b", "m",
         R"({"agent":{"b":{"model":"m"}}})"},
        {"string entry replaced", R"({"agent": {"b": "x"}})", "b", "m", R"({"agent":{"b":{"model":"m"}}})"},
        {"string entry kept on removal", R"({"agent": {"b": "x"}})", "b", std::nullopt,
         R"({"agent":{"b":"x"}})"},
        {"last member removes agent and section", R"({"x": 1, "agent": {"b": {"model": "m"}}, "y": 2})", "b",
         std::nullopt, R"({"x":1,"y":2})"},
        {"variant stays", R"({"agent": {"b": {"model": "m", "variant": "v", "k": 1}}})", "b", std::nullopt,
         R"({"agent":{"b":{"k":1,"variant":"v"}}})"},
        {"empty agent name", "{}", "", "m", R"({"agent":{"":{"model":"m"}}})"},
        {"dotted name is one member", "{}", "a.b", "m", R"({"agent":{"a.b":{"model":"m"}}})"},
    };
    // Setting replaces an entry that is not an object, while removal leaves it alone. Once an
    // agent has no members left it goes, and so does an empty agent section. In the variant case k
    // moves ahead of variant because the last member fills the gap. Names are used whole, so "a.b"
    // does not become nested objects.
    for (auto const& test : cases)
        EXPECT_EQ(compact(set_agent_config_value(test.text, test.agent, "model", test.value)), test.expected)
            << test.what;
}

// Setting the value already there must not alter a byte of a text in canonical form. A text that
// cannot be parsed also comes back as it was, so a caller that saves the result does not wipe out
// a user's half-edited file.
TEST(AgentModels, canonical_and_unreadable_texts_come_back_byte_for_byte) {
    std::string const text = canonical(R"({"agent": {"b": {"model": "m"}}})");
    EXPECT_EQ(set_agent_config_value(text, "b", "model", "m"), text);
    EXPECT_EQ(set_agent_config_value("{ nope", "b", "model", "m"), "{ nope");
}

} // namespace
} // namespace tamsu
