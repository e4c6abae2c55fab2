/*
 * Checks how a free-text query becomes a ranked list of tool hints, and how the two tools offered
 * to the client are worded. The tests follow the search from the inside out: the split into
 * tokens, the order of the hits, the hint made of one tool, then the refusal of an unusable query.
 * search_request and found_ids wrap and unwrap the JSON-RPC messages, so the ranking cases deal in
 * plain tool ids.
 */
#include "core/literature_mcp_proxy/router_search.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

// Takes the query as Json and not as a string, so that a test can also send a number or null.
Json search_request(Json query) {
    Json request =
        Json::parse(R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":{"name":"search_tools"}})");
    request["params"]["arguments"] = Json::object({{"query", std::move(query)}});
    return request;
}

// The tool ids of a search answer, in order.
std::vector<std::string> found_ids(std::vector<Json> const& catalog, std::string const& query) {
    Json const answer = answer_search_tools(9, search_request(query), "lit", catalog);
    std::vector<std::string> ids;
    // The answer carries its hits as JSON text inside a text block, so that text needs a second
    // parse.
    for (Json const& entry : Json::parse(answer["result"]["content"][0]["text"].get<std::string>()))
        ids.push_back(entry["tool_id"].get<std::string>());
    return ids;
}

Json named(std::string name, std::string description = "") {
    return Json::object({{"name", std::move(name)}, {"description", std::move(description)}});
}

TEST(QueryTokens, keeps_longer_lower_cased_words_that_are_not_stop_words) {
    struct Case {
        char const* query;
        std::vector<std::string> tokens;
    };
    // "need" and "data" both have four letters, yet only "data" stays, so "need" goes as a stop
    // word and not for its length. "WITH" goes too, so the stop words are matched after
    // lower-casing. Repeated words are kept.
    Case const cases[] = {
        {"the need for a paper with data", {"paper", "data"}},
        {"Find papers WITH the arXiv API", {"find", "papers", "arxiv"}},
        {"arXiv ARXIV", {"arxiv", "arxiv"}},
        {" \t\u3000 ", {}},
        // Two characters of three bytes each make a word of six bytes.
        {"\xE8\xAB\x96\xE6\x96\x87", {"\xE8\xAB\x96\xE6\x96\x87"}},
        // Split at every White_Space character; punctuation stays; a final capital sigma becomes final.
        {"graph,\u00A0neural\u2003NETS \xCE\x9F\xCE\xA3\xCE\x9F\xCE\xA3",
         {"graph,", "neural", "nets", "\xCE\xBF\xCF\x83\xCE\xBF\xCF\x82"}},
        {"that this from", {}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(query_tokens(c.query), c.tokens) << c.query;
}

TEST(SearchTools, ranks_name_matches_above_description_matches_and_keeps_catalog_order_on_ties) {
    std::vector<Json> const catalog = {
        named("fetch_pdf", "Download from arXiv"),
        named("search_arxiv"),
        named("search_pubmed"),
        named("arxiv_meta"),
        named("nameless_description_match", "ARXIV"),
    };
    // search_pubmed matches nothing and is left out: the search_ prefix helps a tool only when the
    // query has no hit at all, as the next checks show.
    EXPECT_EQ(found_ids(catalog, "arXiv arXiv"),
              (std::vector<std::string>{"lit/search_arxiv", "lit/arxiv_meta", "lit/fetch_pdf",
                                        "lit/nameless_description_match"}));
    // No token: only the search_ tools, in catalog order.
    EXPECT_EQ(found_ids(catalog, "a an the with"),
              (std::vector<std::string>{"lit/search_arxiv", "lit/search_pubmed"}));
    EXPECT_EQ(found_ids(catalog, "chemistry"),
              (std::vector<std::string>{"lit/search_arxiv", "lit/search_pubmed"}));
    EXPECT_EQ(found_ids({named("fetch")}, "chemistry"), std::vector<std::string>{});

    std::vector<Json> many;
    for (int index = 0; index < 12; ++index)
        many.push_back(named("tool" + std::to_string(index), index % 3 == 0 ? "" : "about genomes"));
    many.push_back(named("genomes_first"));
    // Tools 0, 3, 6 and 9 have no description, so eight tools match by description and
    // genomes_first by name. Nine hits are cut to eight: tool11 falls off, while genomes_first,
    // last in the catalog, leads, so the cut comes after the ranking.
    EXPECT_EQ(found_ids(many, "genomes"),
              (std::vector<std::string>{"lit/genomes_first", "lit/tool1", "lit/tool2", "lit/tool4",
                                        "lit/tool5", "lit/tool7", "lit/tool8", "lit/tool10"}));
}

TEST(SearchTools, summarizes_each_tool_with_short_hints) {
    // Each property tests one shape of schema: a list of types is copied, anyOf gives its type
    // that is not null, twelve enum values are cut to eight, and a property that is no object gets
    // the type "unknown". "required" is passed on even as a plain string.
    Json tool = Json::parse(R"({"name":"lookup","inputSchema":{"required":"doi","properties":{
        "doi":{"type":["string","null"],"description":"The DOI"},
        "limit":{"anyOf":[{"type":"null"},{"type":"integer"}]},
        "kind":{"enum":[1,2,3,4,5,6,7,8,9,10,11,12]},
        "odd":7}}})");
    // The description has 150 one-byte and 50 two-byte characters. The expected cut keeps 150 + 10
    // = 160 characters, which are 170 bytes, so the limit counts characters and splits none.
    std::string description = std::string(150, 'a');
    for (int index = 0; index < 50; ++index)
        description += "\xC3\xA9";
    tool["description"] = description;
    auto const hit = summarize_tool_hints({"lookup"}, "lit", tool);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->score, 3u);
    std::string cut = std::string(150, 'a');
    for (int index = 0; index < 10; ++index)
        cut += "\xC3\xA9";
    Json expected = Json::parse(R"({"tool_id":"lit/lookup","description":"","required":"doi","arguments":{
        "doi":{"type":["string","null"],"description":"The DOI"},
        "limit":{"type":"integer"},
        "kind":{"type":"unknown","enum":[1,2,3,4,5,6,7,8]},
        "odd":{"type":"unknown"}}})");
    // The comparison below is of texts, so member order matters; filling the empty description in
    // place keeps it second.
    expected["description"] = cut;
    EXPECT_EQ(to_compact_json(hit->entry), to_compact_json(expected));

    // A properties value that is an array counts as no arguments, and a missing "required" becomes
    // an empty list.
    Json const plain = Json::parse(R"({"name":"search_x","inputSchema":{"properties":[]}})");
    EXPECT_EQ(to_compact_json(summarize_tool_hints({}, "lit", plain)->entry),
              R"({"tool_id":"lit/search_x","description":"","required":[],"arguments":{}})");
    EXPECT_FALSE(
        summarize_tool_hints({"search"}, "lit", Json::parse(R"({"name":5,"description":"search"})")));
}

TEST(SearchTools, refuses_a_blank_query_as_a_tool_error) {
    for (Json const& query : {Json(" \t"), Json(3), Json(nullptr)}) {
        // The request has the id 9 but the answer carries "q", so the id comes from the first
        // argument. search_x is in the catalog to show that a blank query is refused and does not
        // fall back to the search_ tools, as a query of mere stop words does.
        Json const answer = answer_search_tools("q", search_request(query), "lit", {named("search_x")});
        EXPECT_EQ(
            to_compact_json(answer),
            R"({"jsonrpc":"2.0","id":"q","result":{"content":[{"type":"text","text":"{\"error\":\"query must be a non-empty string\"}"}],"isError":true}})");
    }
}

TEST(RouterToolCatalog, words_both_tools_for_the_router_and_lists_names_up_to_700_bytes) {
    // An empty catalog leaves out the sentence that lists the tools.
    Json const empty = router_tool_catalog("paper-search", {});
    EXPECT_EQ(
        to_compact_json(empty),
        R"([{"name":"search_tools","description":"Find a literature tool by task or source. Returns matching tool IDs and short argument hints; call_tool runs the selected one.","inputSchema":{"type":"object","properties":{"query":{"type":"string","description":"Task, source, or paper identifier to find a tool for"}},"required":["query"],"additionalProperties":false},"annotations":{"readOnlyHint":true}},{"name":"call_tool","description":"Call one literature tool returned by search_tools. Its arguments must match the selected tool's hints.","inputSchema":{"type":"object","properties":{"tool_id":{"type":"string"},"arguments":{"type":"object"}},"required":["tool_id","arguments"],"additionalProperties":false}}])");

    // After a name of 90 bytes and five of 100 the list holds 600 bytes: the next name brings it to
    // exactly 700 and still goes in (its separator is not counted), the one after does not.
    std::vector<Json> catalog;
    std::string expected_list;
    for (int index = 0; index < 9; ++index) {
        std::string name = std::to_string(index) + std::string(index == 0 ? 89 : 99, 'n');
        catalog.push_back(named(name));
        // Names 0 to 6 fit; 7 and 8 are left out and show only as the ellipsis.
        if (index < 7)
            expected_list += (index ? ", " : "") + name;
    }
    // An entry whose name is not a string must leave no trace in the list.
    catalog.insert(catalog.begin() + 1, Json::object({{"name", 42}}));
    Json const tools = router_tool_catalog("docs", catalog);
    EXPECT_EQ(
        tools[0]["description"],
        "Find a docs tool by task or source. Returns matching tool IDs and short argument hints; call_tool "
        "runs the selected one. Its tools: " +
            expected_list + ", \u2026.");
    EXPECT_EQ(
        tools[1]["description"],
        "Call one docs tool returned by search_tools. Its arguments must match the selected tool's hints.");
}

} // namespace
} // namespace tamsu
