/*
 * Pins down the JSON reader, the compact and pretty writers and the member lookup by giving them
 * literal texts and comparing the results exactly. A result is asserted to be a success or a
 * failure before its value or error is read. Several cases send a text through the reader and then
 * the compact writer, so a change in key order, number form or nesting on either side shows up as
 * a string difference.
 */
#include "core/support/json.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace tamsu {
namespace {

TEST(Json, strict_reader_rejects_a_duplicate_key_at_any_depth) {
    auto top = parse_json(R"({"a": 1, "a": 2})");
    ASSERT_FALSE(top);
    EXPECT_EQ(top.error().text(), "duplicate key `a`");
    // The duplicate sits one level down and both values are equal, so the refusal must rest on the
    // key alone, not on values that disagree.
    EXPECT_FALSE(parse_json(R"({"x": {"b": 1, "b": 1}})"));
    // The same key in sibling objects is no duplicate.
    EXPECT_TRUE(parse_json(R"([{"a": 1}, {"a": 2}, {"n": {"a": 3}, "a": 4}])"));
}

TEST(Json, lenient_reader_keeps_the_last_of_duplicate_keys) {
    auto value = parse_json(R"({"a": 1, "b": 0, "a": 2})", DuplicateKeys::KeepLast);
    ASSERT_TRUE(value);
    // The last value wins, but `a` keeps the place of its first appearance. Erasing and appending
    // instead would give {"b":0,"a":2}.
    EXPECT_EQ(to_compact_json(*value), R"({"a":2,"b":0})");
}

TEST(Json, reader_keeps_large_unsigned_integers_exact_and_apart_from_floats) {
    // The first two items are the largest uint64 and the smallest int64. A reader that went
    // through double would round the first to 2^64. `1.0` and `2` check that the written form
    // decides between float and integer.
    auto value = parse_json(R"([18446744073709551615, -9223372036854775808, 1.0, 2])");
    ASSERT_TRUE(value);
    auto const& items = *value;
    EXPECT_TRUE(items[0].is_number_unsigned());
    EXPECT_EQ(items[0].get<std::uint64_t>(), 18446744073709551615ULL);
    EXPECT_TRUE(items[1].is_number_integer());
    EXPECT_EQ(items[1].get<std::int64_t>(), INT64_MIN);
    EXPECT_TRUE(items[2].is_number_float());
    EXPECT_FALSE(items[3].is_number_float());
    EXPECT_EQ(to_compact_json(*value), "[18446744073709551615,-9223372036854775808,1.0,2]");
}

TEST(Json, reader_refuses_what_is_not_one_json_text) {
    for (char const* text : {"", "{", R"({"a":1} x)", "// note\n{}", "[1,]", "{'a':1}", "nan"}) {
        auto value = parse_json(text);
        EXPECT_FALSE(value) << text;
        if (!value) {
            // The JSON library begins its exception texts with this prefix, so a match would mean
            // that a raw library message had reached the caller.
            EXPECT_FALSE(value.error().text().starts_with("[json.exception")) << value.error().text();
        }
    }
}

TEST(Json, reader_refuses_nesting_deeper_than_any_document_has) {
    // Gives `levels` copies of `open`, then as many of `close`: nested(2, "[", "]") is "[[]]".
    auto const nested = [](int levels, std::string_view open, std::string_view close) {
        std::string text;
        for (int level = 0; level < levels; ++level)
            text += open;
        for (int level = 0; level < levels; ++level)
            text += close;
        return text;
    };
    // The limit is inclusive: 1000 levels are read, and 1001 is the first depth refused.
    auto const deepest = parse_json(nested(1000, "[", "]"));
    ASSERT_TRUE(deepest) << deepest.error().text();
    EXPECT_EQ(to_compact_json(*deepest), nested(1000, "[", "]"));
    // With the object pair the innermost level is {"a":} and has no value, which is a syntax error
    // too. The depth message is still expected, so the limit has to act when level 1001 opens,
    // before the parser gets that far.
    for (auto const& [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\":", "}"}}) {
        auto const refused = parse_json(nested(1001, open, close));
        ASSERT_FALSE(refused) << open;
        EXPECT_EQ(refused.error().text(), "nesting deeper than 1000 levels");
        // Deep enough to overflow the stack of a writer that recursed into it.
        EXPECT_FALSE(parse_json(nested(200'000, open, close))) << open;
    }
}

TEST(Json, writer_escapes_only_what_json_requires) {
    struct Case {
        std::string text;
        std::string written;
    };
    Case const cases[] = {
        {"quote \" and backslash \\", R"("quote \" and backslash \\")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"a/b", R"("a/b")"},
        {"résumé ✓ 😀", "\"résumé ✓ 😀\""},
        {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
        {"<script>", R"("<script>")"},
    };
    for (auto const& [text, written] : cases)
        EXPECT_EQ(to_compact_json(Json(text)), written) << text;
}

TEST(Json, pretty_writer_matches_the_file_format_byte_for_byte) {
    Json value = Json::object();
    value["name"] = "demo";
    value["tags"] = Json::array({"a", 1});
    value["empty"] = Json::object();
    value["none"] = Json::array();
    // Each inner list is a pair led by a string, which the library takes as a member, so this
    // builds an object and not an array of arrays.
    value["nested"] = {{"z", nullptr}, {"a", true}};
    // Empty containers stay on one line, and the text ends at the closing brace without a newline.
    EXPECT_EQ(to_pretty_json(value), "{\n"
                                     "  \"name\": \"demo\",\n"
                                     "  \"tags\": [\n"
                                     "    \"a\",\n"
                                     "    1\n"
                                     "  ],\n"
                                     "  \"empty\": {},\n"
                                     "  \"none\": [],\n"
                                     "  \"nested\": {\n"
                                     "    \"z\": null,\n"
                                     "    \"a\": true\n"
                                     "  }\n"
                                     "}");
}

TEST(Json, key_order_survives_a_read_and_write) {
    // Neither level has its keys in alphabetical order, so a sorting container would fail here.
    std::string const text = R"({"zeta":1,"alpha":{"y":2,"b":3},"mid":[]})";
    auto value = parse_json(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(to_compact_json(*value), text);
}

TEST(Json, a_member_path_answers_null_for_any_shape_it_cannot_follow) {
    Json const value = Json::parse(R"({"result":{"isError":true,"list":[1],"none":null},"n":5})");
    ASSERT_NE(member_at(value, {"result", "isError"}), nullptr);
    EXPECT_EQ(*member_at(value, {"result", "isError"}), true);
    // This member exists and holds a JSON null, so the pointer is dereferenced and the value
    // compared. The checks for missing members below compare the pointer itself.
    EXPECT_EQ(*member_at(value, {"result", "none"}), nullptr);
    EXPECT_EQ(member_at(value, "n")->get<int>(), 5);
    EXPECT_EQ(member_at(value, {"missing"}), nullptr);
    EXPECT_EQ(member_at(value, {"n", "deeper"}), nullptr);
    // Array elements cannot be reached by path: "0" is a member name, not an index.
    EXPECT_EQ(member_at(value, {"result", "list", "0"}), nullptr);
    EXPECT_EQ(member_at(value, {"result", "absent", "x"}), nullptr);
    EXPECT_EQ(member_at(Json::array({1, 2}), "0"), nullptr);
    EXPECT_EQ(member_at(Json("text"), "0"), nullptr);
}

} // namespace
} // namespace tamsu
