/*
 * Calls the functions behind the router's tool calls directly, with JSON literals and without a
 * process. They cover the way of a call in its order: its id and arguments are checked against a
 * catalog, the connector's result is reduced to one limited text, and a paper is picked from a
 * result by its title. The functions share no state, so the tables can be extended case by case.
 * Results are compared as compact text where the order of members matters.
 */
#include "core/literature_mcp_proxy/router_calls.h"
#include "core/support/utf8.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

// Folds both outcomes into one string, so that a table row can hold either: "ok:fetch" for an
// accepted call, the bare error text for a refused one.
std::string validation_of(std::string_view tool_id, char const* arguments) {
    // Both lists are odd on purpose. The 3 in the first is not a name and is passed over, and the
    // second is a string where an array belongs.
    std::vector<Json> const catalog = {
        Json::parse(R"({"name":"search_arxiv","inputSchema":{"required":[3,"query","max_results"]}})"),
        Json::parse(R"({"name":"fetch","inputSchema":{"required":"query"}})"),
    };
    auto const checked = validate_call_tool(catalog, "paper-search", tool_id, Json::parse(arguments));
    return checked ? "ok:" + *checked : checked.error().text();
}

TEST(ValidateCallTool, checks_the_tool_id_then_the_arguments_against_the_catalog) {
    struct Case {
        char const* tool_id;
        char const* arguments;
        char const* outcome;
    };
    // The order of the checks shows where two things are wrong: docs/fetch with [] is refused for
    // its id, not for its arguments. Names are compared with case, the first missing argument in
    // the order of the list is reported, and neither types nor additional arguments are looked at.
    Case const cases[] = {
        {"paper-search/", "{}", "tool_id must come from search_tools"},
        {"docs/fetch", "{}", "tool_id must come from search_tools"},
        {"paper-searchX/fetch", "{}", "tool_id must come from search_tools"},
        {"paper-search", "{}", "tool_id must come from search_tools"},
        {"docs/fetch", "[]", "tool_id must come from search_tools"},
        {"paper-search/fetch", "[]", "arguments must be an object"},
        {"paper-search/fetch", "null", "arguments must be an object"},
        {"paper-search/FETCH", "{}", "unknown tool; search again"},
        {"paper-search/search_arxiv", "{}", "missing required argument: query"},
        {"paper-search/search_arxiv", R"({"query":"x"})", "missing required argument: max_results"},
        {"paper-search/search_arxiv", R"({"query":1,"max_results":"x","extra":true})", "ok:search_arxiv"},
        // A required list that is not an array tests nothing.
        {"paper-search/fetch", "{}", "ok:fetch"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(validation_of(c.tool_id, c.arguments), c.outcome) << c.tool_id << " " << c.arguments;
}

TEST(ContentItemText, gives_one_text_per_item) {
    struct Case {
        char const* item;
        char const* text;
    };
    // Something comes back for every item, even one that is not an object. A text item without a
    // string gives an empty text, and a type is matched with its case, so Text is not text.
    Case const cases[] = {
        {R"({"type":"text","text":"hello"})", "hello"},
        {R"({"type":"text"})", ""},
        {R"({"type":"text","text":5})", ""},
        {R"({"type":"resource","resource":{"uri":"file:///a.pdf"}})", "[resource: file:///a.pdf]"},
        {R"({"type":"resource","resource":{"text":"x"}})", "[resource omitted]"},
        {R"({"type":"image","data":"AAAA"})", "[non-text content omitted from the model result]"},
        {R"({"type":"Text","text":"x"})", "[non-text content omitted from the model result]"},
        {R"({"text":"no type"})", "[non-text content omitted from the model result]"},
        {R"("plain")", "[non-text content omitted from the model result]"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(content_item_text(Json::parse(c.item)), c.text) << c.item;
}

TEST(ShapeConnectorResult, reduces_a_result_to_its_error_flag_and_one_text) {
    struct Case {
        char const* response;
        char const* shaped;
    };
    // The texts of the items are joined by line feeds. Structured content takes their place when
    // the list is empty, as in the second case, and is dropped otherwise. A response with an
    // error, or with a result that is not an object, stays as it is.
    Case const cases[] = {
        {R"({"jsonrpc":"2.0","id":1,"result":{"_meta":{},"isError":false,"content":[{"type":"text","text":"a"},{"type":"image"},{"type":"resource","resource":{"uri":"u"}},{"type":"resource"}],"structuredContent":{"x":1}},"extra":1})",
         R"({"jsonrpc":"2.0","id":1,"result":{"isError":false,"content":[{"type":"text","text":"a\n[non-text content omitted from the model result]\n[resource: u]\n[resource omitted]"}]},"extra":1})"},
        {R"({"id":2,"result":{"content":[],"structuredContent":{"b":[1, 2]}}})",
         R"({"id":2,"result":{"content":[{"type":"text","text":"{\"b\":[1,2]}"}]}})"},
        {R"({"id":3,"result":{"content":{"type":"text","text":"x"}}})",
         R"({"id":3,"result":{"content":[{"type":"text","text":""}]}})"},
        {R"({"id":4,"result":{"isError":true,"content":[{"type":"text","text":"failed"}]}})",
         R"({"id":4,"result":{"isError":true,"content":[{"type":"text","text":"failed"}]}})"},
        {R"({"id":5,"error":{"code":-1,"message":"no"}})", R"({"id":5,"error":{"code":-1,"message":"no"}})"},
        {R"({"id":6,"result":[1]})", R"({"id":6,"result":[1]})"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(to_compact_json(shape_connector_result(Json::parse(c.response))), c.shaped) << c.response;
}

TEST(ShapeConnectorResult, cuts_long_texts_at_16000_characters_never_inside_one) {
    // The marker counts towards the limit. It has 55 characters, so a text that is cut keeps 16000
    // - 55 = 15945 of its own.
    std::string const marker = "\n[truncated; narrow the query or fetch a specific item]";
    auto shaped_text = [](std::string text) {
        Json response = Json::parse(R"({"id":1,"result":{"content":[{"type":"text"}]}})");
        response["result"]["content"][0]["text"] = std::move(text);
        return shape_connector_result(std::move(response))["result"]["content"][0]["text"].get<std::string>();
    };
    std::string exact;
    // Each round adds two characters in three bytes: 16000 characters in 24000 bytes. A limit that
    // counted bytes would cut this text, which must come back whole.
    for (int index = 0; index < 8000; ++index)
        exact += "a\xC3\xA9";
    EXPECT_EQ(shaped_text(exact), exact);

    // The euro sign is one character of three bytes and makes 16001, the smallest excess.
    std::string const longer = exact + "\xE2\x82\xAC";
    std::string const cut = shaped_text(longer);
    EXPECT_EQ(character_count(cut), 16000u);
    EXPECT_EQ(cut, std::string(first_characters(longer, 15945)) + marker);
    EXPECT_TRUE(is_valid_utf8(cut));
}

TEST(FindExactTitleMatch, compares_titles_by_words_without_case) {
    // The first text is not JSON and must not stop the search. In the second the paper lies two
    // levels deep, and its title has a line feed, repeated spaces and capitals, which the
    // comparison evens out.
    Json const response = Json::parse(R"({"result":{"content":[
        {"type":"text","text":"not json"},
        {"type":"text","text":"{\"data\":{\"result\":[{\"title\":\"Other\"},{\"title\":\" Deep\\n  LEARNING for Cells \",\"id\":7}]}}"}]}})");
    auto const found = find_exact_title_match(response, "deep learning for cells");
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)["id"], 7);
    // The beginning of a title is not a match; all words have to agree.
    EXPECT_FALSE(find_exact_title_match(response, "deep learning for"));

    // With no content items the structured content is searched as well.
    Json const structured =
        Json::parse(R"({"result":{"content":[],"structuredContent":{"papers":[{"title":"A B C D"}]}}})");
    EXPECT_TRUE(find_exact_title_match(structured, "a b c d"));
    // Only the error flag differs from the result above, so it alone makes the same title count
    // for nothing.
    Json failed = structured;
    failed["result"]["isError"] = true;
    EXPECT_FALSE(find_exact_title_match(failed, "a b c d"));
}

} // namespace
} // namespace tamsu
