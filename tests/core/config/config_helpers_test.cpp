/*
 * Checks the JSON helpers that decide which servers the router leaves out, compare values, drop
 * list entries and read model lists. The tests feed parsed literals to one helper at a time and
 * compare either the returned names and models or the compact text of a list changed in place.
 * They share no state, so they may run in any order.
 */
#include "core/config/config_helpers.h"
#include "tests/core/config/config_text.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using Names = std::vector<std::string>;

// Dereferences the parse result unchecked, so the text must be valid JSON.
Json json(std::string_view text) {
    return *parse_json(text);
}

// A rule excludes a server when its key contains the server's name, whatever its value:
// github_create_issue is enough to exclude git. The router's own paper-search_call_tool is exempt,
// and a lone star excludes both servers.
TEST(ConfigHelpers, router_exclusion_follows_the_tool_and_permission_rules) {
    struct Case {
        char const* what;
        char const* root;
        Names excluded;
    } const cases[] = {
        {"no rules", R"({})", {}},
        {"permission is a text", R"({"permission": "allow"})", {}},
        {"star in permission", R"({"permission": {"*": "ask"}})", {"git", "paper-search"}},
        {"star in an agent's tools", R"({"agent": {"a": {"tools": {"*": false}}}})", {"git", "paper-search"}},
        {"the router's own tool", R"({"permission": {"paper-search_call_tool": "ask"}})", {}},
        {"another tool of the server",
         R"({"permission": {"paper-search_list_tools": "ask"}})",
         {"paper-search"}},
        {"a pattern", R"({"tools": {"paper-search*": true}})", {"paper-search"}},
        {"substring in an agent's tools",
         R"({"agent": {"build": {"tools": {"github_create_issue": true}}}})",
         {"git"}},
        {"order of mcp, not of rules",
         R"({"tools": {"paper-search_x": true, "git_status": true}})",
         {"git", "paper-search"}},
    };
    // The member order here fixes the order of the expected names, even where the rules come the
    // other way round.
    Json const mcp = json(R"({"git": {}, "paper-search": {}})");
    for (auto const& test : cases)
        EXPECT_EQ(router_excluded_names(json(test.root), mcp), test.excluded) << test.what;
}

TEST(ConfigHelpers, values_are_equal_by_kind_and_content) {
    EXPECT_TRUE(
        json_values_equal(json(R"({"a": [1, "x"], "b": null})"), json(R"({"b": null, "a": [1, "x"]})")));
    // The kind counts as well as the amount, so an integer differs from a float; member order in
    // objects does not count, element order in arrays does.
    EXPECT_FALSE(json_values_equal(json("1"), json("1.0")));
    EXPECT_FALSE(json_values_equal(json("[1, 2]"), json("[2, 1]")));
    EXPECT_FALSE(json_values_equal(json(R"("600000")"), json("600000")));
}

TEST(ConfigHelpers, memory_and_plugin_entries_are_dropped_in_place) {
    Json instructions =
        json(R"(["AGENTS.md", "C:\\old\\MEMORY.md", "notes/MEMORY.md", "MEMORY.md", "style.md", 7])");
    // An entry goes when a folder precedes MEMORY.md, with either slash, and AGENTS.md goes too.
    // The bare MEMORY.md and the number 7 stay.
    drop_memory_instructions(instructions);
    EXPECT_EQ(to_compact_json(instructions), R"(["MEMORY.md","style.md",7])");

    Json plugins = json(
        R"(["/a/goal.js", "other.js", "goal.js", "C:\\x\\goal.js", "/a/my-goal.js", "/a/goal.js.bak", {}, null])");
    // The last path component must equal the name, so my-goal.js and goal.js.bak stay, as do
    // elements that are not text.
    drop_plugin_entries(plugins, "goal.js");
    EXPECT_EQ(to_compact_json(plugins), R"(["other.js","/a/my-goal.js","/a/goal.js.bak",{},null])");
}

TEST(ConfigHelpers, agent_member_pairs_keep_string_members_in_order) {
    auto const pairs = collect_agent_member_pairs(
        json(R"({"plan": {"model": "p"}, "n": {"model": 5}, "t": true, "e": {"model": ""}, "g": {}})"),
        "model");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(pairs, (Pairs{{"plan", "p"}, {"e", ""}}));
}

TEST(ConfigHelpers, model_lists_keep_the_elements_that_describe_a_model) {
    EXPECT_EQ(collect_ollama_model_names(json(R"([{"name": "a"}, {}, {"name": 3}, "b", {"name": "a"}])")),
              (Names{"a", "a"}));
    // For "a" the negative context_length is passed over and max_model_len gives 4096. For "b" 1.5
    // is no whole number, so the model is kept without a context.
    auto const models = collect_probed_models(json(
        R"([{"id": "a", "context_length": -1, "max_model_len": 4096}, {"id": 5}, "x", {"id": "b", "max_context_length": 1.5}])"));
    EXPECT_EQ(models, (std::vector<ProbedModel>{{"a", 4096}, {"b", std::nullopt}}));
}

} // namespace
} // namespace tamsu
