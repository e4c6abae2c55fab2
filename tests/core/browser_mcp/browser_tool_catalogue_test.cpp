/*
 * Checks the rewriting of a tools/list reply from the browser server. rewrite_tool_catalogue
 * changes the parsed reply in place and uses the request to tell the first page from a later one.
 * The tests compare compact JSON text, so the order of members counts, and the order left behind
 * by a removal is tested on its own.
 */
#include "core/browser_mcp/browser_tool_catalogue.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

// Text that does not parse is reported, and the test goes on with a default value instead of
// reading an empty result.
Json parsed(std::string_view text) {
    auto value = parse_json(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Json());
}

std::string const inventory_tool =
    R"({"name":"agent_browser_inventory","title":"Browser resources","description":"Inspect the current )"
    R"(conversation's managed browser and tabs before deciding whether to open, reuse, or close it. Other )"
    R"(conversations are reported without URLs or titles. Browsers opened by the user outside Tamsu are never )"
    R"(inspected or controlled.","inputSchema":{"type":"object","properties":{},"additionalProperties":false},)"
    R"("annotations":{"readOnlyHint":true}})";

TEST(BrowserToolCatalogue, hides_tools_strips_arguments_and_tells_the_agent_about_its_lease) {
    Json const request = parsed(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})");
    // Each element takes a different path: a tool to be hidden, one that loses session and headed,
    // one with a null description, one whose required is a string, one without a name, and a bare
    // 5.
    Json reply = parsed(R"({"jsonrpc":"2.0","id":2,"result":{"tools":[
        {"name":"agent_browser_session_list","description":"List."},
        {"name":"agent_browser_open","description":"D","inputSchema":{"type":"object",
            "properties":{"url":{"type":"string"},"session":{},"headed":{},"waitUntil":{}},"required":["url","session"]}},
        {"name":"agent_browser_close","description":null,"inputSchema":{"properties":{"all":{},"session":{}},
            "required":["all",3,"x"]}},
        {"name":"agent_browser_snapshot","inputSchema":{"properties":{"all":{}},"required":"session"}},
        {"description":"D"},
        5],"nextCursor":null}})");
    rewrite_tool_catalogue(request, reply);
    // The argument "all" goes from the close tool but stays in the snapshot tool. Arrays keep
    // their order, as ["all",3,"x"] becomes [3,"x"]. A null description counts as empty text,
    // which leaves the leading blank, while a missing one is not added. The string in place of a
    // required list and the bare 5 pass through unchanged.
    std::string const expected =
        R"({"jsonrpc":"2.0","id":2,"result":{"tools":[)"
        R"({"name":"agent_browser_open","description":"Escalation only: try the built-in fetch and search tools, )"
        R"(and CLI tools like `gh` or `curl`, before this — a browser is for pages that genuinely need one )"
        R"((JavaScript rendering, a signed-in session, interaction, a screenshot). D Uses only the browser lease )"
        R"(owned by the current conversation.","inputSchema":{"type":"object","properties":{"url":{"type":"string"},)"
        R"("waitUntil":{}},"required":["url"]}},)"
        R"({"name":"agent_browser_close","description":" Uses only the browser lease owned by the current )"
        R"(conversation.","inputSchema":{"properties":{},"required":[3,"x"]}},)"
        R"({"name":"agent_browser_snapshot","inputSchema":{"properties":{"all":{}},"required":"session"}},)"
        R"({"description":"D Uses only the browser lease owned by the current conversation."},)"
        R"(5,)" +
        inventory_tool + R"(],"nextCursor":null}})";
    EXPECT_EQ(to_compact_json(reply), expected);
}

TEST(BrowserToolCatalogue, adds_the_inventory_once_and_only_to_the_first_page) {
    struct Case {
        char const* name;
        char const* request;
        char const* reply;
        std::string expected;
    };
    // A cursor that is present means a later page even when it is null, while empty params still
    // mean the first page. Replies without a tools array are left as they came.
    std::vector<Case> const cases{
        {"a later page", R"({"id":1,"method":"tools/list","params":{"cursor":null}})",
         R"({"id":1,"result":{"tools":[]}})", R"({"id":1,"result":{"tools":[]}})"},
        {"a catalogue that has it already", R"({"id":1,"method":"tools/list"})",
         R"({"id":1,"result":{"tools":[{"name":"agent_browser_inventory"}]}})",
         R"({"id":1,"result":{"tools":[{"name":"agent_browser_inventory"}]}})"},
        {"an error reply", R"({"id":1,"method":"tools/list"})", R"({"id":1,"error":{"code":-32601}})",
         R"({"id":1,"error":{"code":-32601}})"},
        {"a result without tools", R"({"id":1,"method":"tools/list"})", R"({"id":1,"result":{"tools":{}}})",
         R"({"id":1,"result":{"tools":{}}})"},
        {"the first page", R"({"id":1,"method":"tools/list","params":{}})",
         R"({"id":1,"result":{"tools":[]}})", R"({"id":1,"result":{"tools":[)" + inventory_tool + "]}}"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Json reply = parsed(c.reply);
        rewrite_tool_catalogue(parsed(c.request), reply);
        EXPECT_EQ(to_compact_json(reply), c.expected);
    }
}

// The last member moves into the gap: without b, the order a, b, c, d becomes a, d, c. Removing d
// itself shifts nothing.
TEST(BrowserToolCatalogue, a_removed_member_gives_its_place_to_the_last_one) {
    struct Case {
        char const* remove;
        char const* expected;
    };
    std::vector<Case> const cases{
        {"b", R"({"a":1,"d":4,"c":3})"},
        {"a", R"({"d":4,"b":2,"c":3})"},
        {"d", R"({"a":1,"b":2,"c":3})"},
        {"x", R"({"a":1,"b":2,"c":3,"d":4})"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.remove);
        Json object = parsed(R"({"a":1,"b":2,"c":3,"d":4})");
        // The result tells whether the member was there, which is so for each name but x.
        EXPECT_EQ(remove_member_last_takes_place(object, c.remove), std::string_view(c.remove) != "x");
        EXPECT_EQ(to_compact_json(object), c.expected);
    }
}

} // namespace
} // namespace tamsu
