/*
 * Checks reading, editing and writing of the agent config, which is JSON with comments and
 * trailing commas. Text is parsed into an object that keeps its key order, members are changed
 * through small helpers, and the result is printed in one fixed layout. Since order survives this
 * trip, the tests compare whole texts and not just values. The last test covers which of two
 * config files is picked.
 */
#include "core/config/agent_config_file.h"
#include "tests/core/config/config_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::compact;
using testing::TempDir;
using testing::write_text;

// expected holds either the compact JSON or, for a refused text, "error: " followed by the
// message.
struct ReadCase {
    char const* what;
    std::string_view text;
    char const* expected;
};

// A text without content counts as an empty object, so a new or blank file needs no special
// treatment by callers. For a repeated key the later value wins but the first position stays: a,
// b, a becomes a, b with a set to 3. Comment markers inside strings are data, and a trailing comma
// is recognised even when a comment stands between it and the brace.
TEST(AgentConfigFile, reader_accepts_json_with_comments_and_trailing_commas) {
    ReadCase const cases[] = {
        {"empty", "", "{}"},
        {"blanks", " \n\t ", "{}"},
        {"byte-order mark only", "\xEF\xBB\xBF", "{}"},
        {"byte-order mark and object", "\xEF\xBB\xBF{}", "{}"},
        {"no-break space only", "\xC2\xA0", "{}"},
        {"strict", R"({"b": 1, "a": [true, null]})", R"({"b":1,"a":[true,null]})"},
        {"duplicate keeps first place, last value", R"({"a": 1, "b": 2, "a": 3})", R"({"a":3,"b":2})"},
        {"line and block comments, trailing comma", "{\n  \"a\": 1, // first\n  \"b\": 2, /* last */\n}",
         R"({"a":1,"b":2})"},
        {"comment markers and escaped quote in strings stay",
         "{\"u\": \"http://x/*y*/\", \"q\": \"say \\\"hi\\\" // no\"} // end",
         R"({"u":"http://x/*y*/","q":"say \"hi\" // no"})"},
        {"trailing commas in nested array and object", "{\"a\": [1, 2,\n],\n}", R"({"a":[1,2]})"},
        {"comma before a comment and the brace", "{\"a\": 1, // note\n}", R"({"a":1})"},
        {"array root", "[1, 2,]", "error: config is not a JSON object"},
        {"string root", "\"x\"", "error: config is not a JSON object"},
    };
    for (auto const& test : cases)
        EXPECT_EQ(compact(test.text), test.expected) << test.what;
}

TEST(AgentConfigFile, reader_errors_name_the_place_in_the_text_without_comments) {
    // Eight characters stand before the comment mark, so column 9 is where the comment that never
    // closes begins.
    auto const unterminated = parse_agent_config("{\"a\": 1 /* never closed");
    ASSERT_FALSE(unterminated);
    EXPECT_TRUE(unterminated.error().text().ends_with(" at line 1 column 9")) << unterminated.error().text();

    auto const bad = parse_agent_config("{\n// c\n\"a\": x}");
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().text().find(" at line 3 column ") != std::string::npos) << bad.error().text();
}

// The outer object counts as one level, so 127 arrays inside it reach exactly 128. With 128
// arrays, the last bracket opens level 129; it follows the five characters of {"a": and thus
// stands at column 5 + 128 = 133.
TEST(AgentConfigFile, nesting_deeper_than_128_levels_is_refused) {
    std::string const fits = "{\"a\":" + std::string(127, '[') + std::string(127, ']') + "}";
    EXPECT_TRUE(parse_agent_config(fits));
    std::string const deep = "{\"a\":" + std::string(128, '[') + std::string(128, ']') + "}";
    auto const refused = parse_agent_config(deep);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "recursion limit exceeded at line 1 column 133");
}

// The input is indented by four and ends in a line break, so neither can leak into the output
// unnoticed. Empty containers stay on one line, 1.50 loses its zero, and "é" is written as it is
// while the control character keeps its escape.
TEST(AgentConfigFile, canonical_text_is_two_blank_pretty_json_without_a_final_line_end) {
    auto const root =
        parse_agent_config("{\n    \"b\": {},\n    \"a\": [],\n    \"t\": \"é\\u0001\\\"\\\\/\",\n"
                           "    \"n\": [1, -2, 1.50, {\"x\": null}]\n}\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(config_to_text(*root), "{\n"
                                     "  \"b\": {},\n"
                                     "  \"a\": [],\n"
                                     "  \"t\": \"é\\u0001\\\"\\\\/\",\n"
                                     "  \"n\": [\n"
                                     "    1,\n"
                                     "    -2,\n"
                                     "    1.5,\n"
                                     "    {\n"
                                     "      \"x\": null\n"
                                     "    }\n"
                                     "  ]\n"
                                     "}");
}

TEST(AgentConfigFile, order_rules_set_in_place_append_new_and_swap_remove) {
    Json object = *parse_agent_config(R"({"a": 1, "b": 2, "c": 3, "d": 4})");
    object["b"] = 20;
    object["e"] = 5;
    EXPECT_EQ(to_compact_json(object), R"({"a":1,"b":20,"c":3,"d":4,"e":5})");
    // Removal moves the last member into the gap: a, b, c, d, e turns into e, b, c, d. Taking out
    // d next moves nothing, as it is then the last one.
    remove_member(object, "a");
    EXPECT_EQ(to_compact_json(object), R"({"e":5,"b":20,"c":3,"d":4})");
    remove_member(object, "d");
    EXPECT_EQ(to_compact_json(object), R"({"e":5,"b":20,"c":3})");
    remove_member(object, "missing");
    EXPECT_EQ(to_compact_json(object), R"({"e":5,"b":20,"c":3})");

    // Both helpers return a reference to the member. A value of the wrong type is replaced by an
    // empty container in the same place, so "text" and 0 are lost, while a missing member is added
    // at the end.
    Json holder = *parse_agent_config(R"({"x": "text", "y": [1], "z": 0})");
    object_member(holder, "x")["k"] = 1;
    array_member(holder, "z").push_back(2);
    object_member(holder, "new");
    EXPECT_EQ(to_compact_json(holder), R"({"x":{"k":1},"y":[1],"z":[2],"new":{}})");
}

// One environment serves all three lookups and the answer changes as files appear, so the path is
// worked out on each call. With neither file present the .json name is the default.
TEST(AgentConfigFile, path_prefers_the_jsonc_file_when_it_exists) {
    TempDir dir;
    auto const env = new_app_env(dir.path(), {}, std::nullopt, "0");
    auto const folder = dir / "runtime/xdg-config/opencode";
    EXPECT_EQ(opencode_config_path(*env), folder / "opencode.json");
    write_text(folder / "opencode.json", "{}");
    EXPECT_EQ(opencode_config_path(*env), folder / "opencode.json");
    write_text(folder / "opencode.jsonc", "{}");
    EXPECT_EQ(opencode_config_path(*env), folder / "opencode.jsonc");
}

} // namespace
} // namespace tamsu
