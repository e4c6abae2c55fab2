#include "tests/support/browser_mcp_session.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::BrowserMcpSession;

// A parse error is recorded as a test failure but does not stop the test; the caller then goes on
// with a null value.
Json parsed(std::string_view text) {
    auto value = parse_json(text);
    EXPECT_TRUE(value) << text;
    return value.value_or(Json());
}

// Compared word for word, so a change to the proxy's message must be made here too. It holds no
// quotes or backslashes, which lets a later test splice it into escaped JSON unchanged.
std::string const refusal = "Browser control is not active: the browser-guard plugin did not attach this "
                            "conversation's lease, so the call "
                            "was refused. The app deploys `browser-guard.ts` into its runtime profile and "
                            "registers it in the `plugin` list "
                            "on every launch. Tell the user to restart the app, and if that does not clear "
                            "it, to check that the config "
                            "file in the runtime profile (`xdg-config/opencode/opencode.json` or `.jsonc`) "
                            "still lists a path ending in "
                            "`browser-guard.ts`, and that `xdg-data/opencode/log/opencode.log` has no "
                            "`failed to load plugin` line. Do "
                            "not retry the browser; use the built-in fetch and search tools instead.";

// Goes through the serializer, so quotes in the text are escaped as they are in the proxy's reply.
std::string error_value(std::string const& text) {
    Json value = Json::object();
    value["error"] = text;
    return to_compact_json(value);
}

// The tool text of a reply, parsed, with its isError.
std::pair<std::string, bool> outcome(Json const& reply) {
    // Parsing and dumping again drops the indentation of the tool text, so expected values can be
    // written compactly. A missing member makes at() throw, which fails the test.
    auto const& result = reply.at("result");
    return {to_compact_json(parsed(result.at("content").at(0).at("text").get<std::string>())),
            result.at("isError").get<bool>()};
}

// One tool call: the state agent-browser starts from, the request, and what must be true after the
// reply.
struct CallCase {
    char const* name;
    char const* state;
    char const* tool;
    // A plain pointer, so a string built at run time must outlive the table.
    char const* arguments;
    // The tool text ("forwarded" calls come back as agent-browser saw them) and isError.
    std::string text;
    bool is_error;
    // agent-browser's sessions and their tabs afterwards.
    char const* sessions_after;
};

TEST(BrowserMcpLeases, each_call_is_held_to_the_conversations_own_browser) {
    char const* const a_open = R"({"sessions":{"vyd-a":[{"tabId":"t1","active":true}]}})";
    char const* const none = "{}";
    char const* const a_sessions = R"({"vyd-a":[{"tabId":"t1","active":true}]})";
    std::string const no_browser =
        error_value("this conversation has no open browser; call browser inventory, then open a target URL");
    std::string const needs_url =
        error_value("open requires a target URL; use browser inventory to inspect an existing lease");
    // Four bytes of prefix and 125 letters make 129, all of them allowed characters, so the length
    // alone causes the refusal.
    std::string const lease_129 = "vyd-" + std::string(125, 'x');
    // Kept in a named string because the table stores its c_str().
    std::string const lease_129_arguments = R"({"session":")" + lease_129 + R"("})";
    // A malformed lease gets the refusal, while a well-formed one without a browser gets
    // no_browser. A URL of blanks counts as missing. After opening a new browser the proxy closes
    // the extra tabs: with A inactive, B active and a third without a tabId, A is closed, B stays,
    // and the third stays because it has no id to close it by. If this isolation fails, the whole
    // new browser is closed and the reply says so; a browser that was already open keeps its tabs.
    std::vector<CallCase> const cases{
        {"the prefix alone is a lease", none, "agent_browser_snapshot", R"({"session":"vyd-"})", no_browser,
         true, "{}"},
        {"no lease", a_open, "agent_browser_snapshot", "{}", error_value(refusal), true, a_sessions},
        {"a lease that is not a string", a_open, "agent_browser_snapshot", R"({"session":7})",
         error_value(refusal), true, a_sessions},
        {"a lease with a blank", a_open, "agent_browser_snapshot", R"({"session":"vyd-a b"})",
         error_value(refusal), true, a_sessions},
        {"a lease with a non-ASCII letter", a_open, "agent_browser_snapshot", R"({"session":"vyd-é"})",
         error_value(refusal), true, a_sessions},
        {"a lease with the prefix in upper case", a_open, "agent_browser_snapshot", R"({"session":"VYD-a"})",
         error_value(refusal), true, a_sessions},
        {"a lease of 129 bytes", a_open, "agent_browser_snapshot", lease_129_arguments.c_str(),
         error_value(refusal), true, a_sessions},
        {"another conversation cannot touch the open browser", a_open, "agent_browser_snapshot",
         R"({"session":"vyd-b"})", no_browser, true, a_sessions},
        {"arguments the agent may not set are stripped", a_open, "agent_browser_snapshot",
         R"({"url":"http://127.0.0.1/","session":"vyd-a","namespace":"other","headed":true})",
         R"({"name":"agent_browser_snapshot","arguments":{"url":"http://127.0.0.1/","session":"vyd-a"}})",
         false, a_sessions},
        {"close of the open browser loses all", a_open, "agent_browser_close",
         R"({"all":true,"session":"vyd-a"})",
         R"({"name":"agent_browser_close","arguments":{"session":"vyd-a"}})", false, "{}"},
        {"close without a browser is answered here", R"({"sessions":{"vyd-b":[]}})", "agent_browser_close",
         R"({"session":"vyd-a"})", R"({"released":true,"alreadyClosed":true})", false, R"({"vyd-b":[]})"},
        {"open with a blank URL on an open browser", a_open, "agent_browser_open",
         R"({"url":"   ","session":"vyd-a"})", needs_url, true, a_sessions},
        {"open without a URL", none, "agent_browser_open", R"({"session":"vyd-a"})", needs_url, true, "{}"},
        {"open on an open browser isolates nothing",
         R"({"sessions":{"vyd-a":[{"tabId":"t1","active":true},{"tabId":"t2"}]}})", "agent_browser_open",
         R"({"url":"file:///tmp/x.html","session":"vyd-a"})",
         R"({"name":"agent_browser_open","arguments":{"url":"file:///tmp/x.html","session":"vyd-a"}})", false,
         R"({"vyd-a":[{"tabId":"t1","active":true},{"tabId":"t2"}]})"},
        {"a failed open goes back unchanged", R"({"openIsError":true})", "agent_browser_open",
         R"({"url":"file:///tmp/x.html","session":"vyd-a"})",
         R"({"name":"agent_browser_open","arguments":{"url":"file:///tmp/x.html","session":"vyd-a"}})", true,
         "{}"},
        {"a new browser keeps only its active tab",
         R"({"tabsOnOpen":[{"tabId":"A","active":false},{"tabId":"B","active":true},{"active":false}]})",
         "agent_browser_open", R"({"url":"file:///tmp/x.html","session":"vyd-a"})",
         R"({"name":"agent_browser_open","arguments":{"url":"file:///tmp/x.html","session":"vyd-a"}})", false,
         R"({"vyd-a":[{"tabId":"B","active":true},{"active":false}]})"},
        {"without an active tab the first one stays", R"({"tabsOnOpen":[{"tabId":"A"},{"tabId":"B"}]})",
         "agent_browser_open", R"({"url":"file:///tmp/x.html","session":"vyd-a"})",
         R"({"name":"agent_browser_open","arguments":{"url":"file:///tmp/x.html","session":"vyd-a"}})", false,
         R"({"vyd-a":[{"tabId":"A"}]})"},
        {"a tab that cannot be closed closes the new browser",
         R"({"tabsOnOpen":[{"tabId":"A"},{"tabId":"B"}],"fail":{"tab close":{"status":1,"stderr":" no such tab\n"}}})",
         "agent_browser_open", R"({"url":"file:///tmp/x.html","session":"vyd-a"})",
         R"({"error":"could not isolate copied profile tabs: agent-browser inventory failed: no such tab","browserClosed":true})",
         true, "{}"},
        {"a new browser without tabs is closed", R"({"tabsOnOpen":[]})", "agent_browser_open",
         R"({"url":"file:///tmp/x.html","session":"vyd-a"})",
         R"({"error":"could not isolate copied profile tabs: new browser has no target tab","browserClosed":true})",
         true, "{}"},
        {"read with a URL needs no browser", none, "agent_browser_read",
         R"({"url":"file:///tmp/x.html","session":"vyd-a"})",
         R"({"name":"agent_browser_read","arguments":{"url":"file:///tmp/x.html","session":"vyd-a"}})", false,
         "{}"},
        {"read without a URL needs one", none, "agent_browser_read", R"({"url":" ","session":"vyd-a"})",
         no_browser, true, "{}"},
        {"profiles need no lease", none, "agent_browser_tools_profiles", "{}",
         R"({"name":"agent_browser_tools_profiles","arguments":{}})", false, "{}"},
        {"a session list without sessions counts as no browser", R"({"sessionList":{}})",
         "agent_browser_snapshot", R"({"session":"vyd-a"})", no_browser, true, "{}"},
        {"a session list that fails", R"({"fail":{"session list":{"status":2,"stderr":"daemon down\n"}}})",
         "agent_browser_snapshot", R"({"session":"vyd-a"})",
         error_value("could not inspect browser ownership: agent-browser inventory failed: daemon down"),
         true, "{}"},
        {"a session list that is not JSON", R"({"fail":{"session list":{"status":0,"stdout":"ok"}}})",
         "agent_browser_snapshot", R"({"session":"vyd-a"})", "", true, "{}"},
    };
    // One proxy serves every case, as one serves every conversation of the agent.
    BrowserMcpSession session;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces what the previous case left, such as the empty session list after a close.
        session.set_state(parsed(c.state));
        auto const reply = session.call_tool(c.tool, parsed(c.arguments));
        ASSERT_TRUE(reply.is_object());
        EXPECT_EQ(reply.at("id"), 1);
        auto const [text, is_error] = outcome(reply);
        // An empty text marks the case whose message ends in the JSON parser's own wording; only
        // the fixed beginning is checked there.
        if (c.text.empty())
            EXPECT_TRUE(
                text.starts_with(R"({"error":"could not inspect browser ownership: invalid agent-browser )"
                                 R"(inventory JSON: )"))
                << text;
        else
            EXPECT_EQ(text, c.text);
        EXPECT_EQ(is_error, c.is_error);
        auto const state = session.state();
        // A state that has no sessions member counts as an empty object, as in the cases that
        // start from {}.
        EXPECT_EQ(to_compact_json(state.value("sessions", Json::object())), c.sessions_after);
    }
    // Finishing once after the loop also proves that no case, failing ones included, ended the
    // proxy or made it write to its error stream.
    auto const [status, errors] = session.finish();
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(errors, "");
}

// Of the three calls only the open on vyd-a is forwarded. The close for vyd-b lists the sessions,
// finds none of its own and is answered by the proxy; VYD-a is refused before any command runs;
// the open lists the sessions and finds its browser. That makes two session lists, and no tab list
// because the browser is not new.
TEST(BrowserMcpLeases, calls_answered_here_reach_no_browser_and_only_opens_list_tabs) {
    BrowserMcpSession session(parsed(R"({"sessions":{"vyd-a":[{"tabId":"t1","active":true}]}})"));
    (void)session.call_tool("agent_browser_close", parsed(R"({"session":"vyd-b"})"));
    (void)session.call_tool("agent_browser_snapshot", parsed(R"({"session":"VYD-a"})"));
    (void)session.call_tool("agent_browser_open", parsed(R"({"url":"http://127.0.0.1/","session":"vyd-a"})"));
    EXPECT_TRUE(session.received().empty() == false);
    std::vector<std::string> forwarded;
    for (auto const& message : session.received())
        forwarded.push_back(message.at("params").at("name").get<std::string>());
    EXPECT_EQ(forwarded, std::vector<std::string>{"agent_browser_open"});
    EXPECT_EQ(session.command_log(), "--namespace veyra-desktop --json session list\n"
                                     "--namespace veyra-desktop --json session list\n");
}

// The session list shows no vyd-a, so the open creates a browser and its tabs must be isolated:
// the tab list gives A and the active B, and A is closed. Both tab commands carry --session vyd-a,
// which keeps them off other conversations' browsers. The open itself travels as a message and so
// is not in the command log.
TEST(BrowserMcpLeases, a_new_browser_closes_the_other_tabs_by_its_own_lease) {
    BrowserMcpSession session(parsed(R"({"tabsOnOpen":[{"tabId":"A"},{"tabId":"B","active":true}]})"));
    (void)session.call_tool("agent_browser_open", parsed(R"({"url":"http://127.0.0.1/","session":"vyd-a"})"));
    EXPECT_EQ(session.command_log(), "--namespace veyra-desktop --json session list\n"
                                     "--namespace veyra-desktop --session vyd-a --json tab list\n"
                                     "--namespace veyra-desktop --session vyd-a --json tab close A\n");
}

struct InventoryCase {
    char const* name;
    char const* state;
    char const* arguments;
    std::string text;
    bool is_error;
};

// Builds the expected answer in the compact form that outcome() returns. Key order matters because
// the texts are compared as strings. The tabs argument is spliced in as raw JSON, "null" when no
// browser is open; others counts sessions with the vyd- prefix besides the caller's, legacy those
// without it.
std::string inventory(bool open, char const* tabs, int others, int legacy) {
    std::string const yes = open ? "true" : "false";
    return std::string(
               R"({"policy":{"externalUserBrowsers":{"managed":false,"inspected":false,"action":"never )"
               R"(attach, navigate, or close"},"otherConversations":{"detailsVisible":false,"action":"leave )"
               R"(untouched; their owner or idle/app-exit cleanup reclaims them"}},"currentConversation":{)"
               R"("browserOpen":)") +
           yes + R"(,"owner":"current_conversation","canReuse":)" + yes + R"(,"canClose":)" + yes +
           R"(,"tabs":)" + tabs + R"(,"recommendedAction":)" +
           (open ? R"("reuse current browser and existing tab when suitable")"
                 : R"("open one browser; the lease will be assigned automatically")") +
           R"(,"finishAction":)" +
           (open ? R"("close the current browser after the task unless the user asks to keep it open")"
                 : R"("nothing to reclaim")") +
           R"(},"otherManagedResources":{"openBrowserCount":)" + std::to_string(others) +
           R"(,"owner":"other_conversations","canInspectTabs":false,"canReuse":false,"canClose":false},)"
           R"("legacyManagedResources":{"openBrowserCount":)" +
           std::to_string(legacy) +
           R"(,"canReuse":false,"canCloseFromConversation":false,"cleanup":"idle timeout or app exit"}})";
}

// In the first case vyd-b is the one other browser, while old and ab lack the prefix and count as
// two legacy ones; in the duplicate case vyd-b counts twice and vyd, without its hyphen, is
// legacy. Unlike a snapshot, which takes a list without sessions for no browser, the inventory
// reports it as an error. Error detail comes from stderr or the JSON answer, and blank detail is
// left out.
TEST(BrowserMcpInventory, tells_the_conversation_its_browser_and_only_counts_of_the_others) {
    std::vector<InventoryCase> const cases{
        {"its own browser among others",
         R"({"sessions":{"vyd-b":[],"vyd-a":[{"tabId":"t1","active":true,"url":"http://127.0.0.1/"}],"old":[],"ab":[]}})",
         R"({"session":"vyd-a"})",
         inventory(true, R"([{"tabId":"t1","active":true,"url":"http://127.0.0.1/"}])", 1, 2), false},
        {"no browsers at all", "{}", R"({"session":"vyd-a"})", inventory(false, "null", 0, 0), false},
        {"sessions that are not names", R"({"sessionList":{"sessions":[{"name":"vyd-a"},3]}})",
         R"({"session":"vyd-a"})", inventory(false, "null", 0, 0), false},
        {"a name listed twice counts twice", R"({"sessionList":{"sessions":["vyd-b","vyd-b","vyd"]}})",
         R"({"session":"vyd-a"})", inventory(false, "null", 2, 1), false},
        {"no lease", R"({"sessions":{"vyd-a":[]}})", "{}", error_value(refusal), true},
        {"a session list without sessions", R"({"sessionList":{"names":[]}})", R"({"session":"vyd-a"})",
         error_value("agent-browser returned an invalid session list"), true},
        {"a session list that fails", R"({"fail":{"session list":{"status":1,"stderr":"  \n"}}})",
         R"({"session":"vyd-a"})", error_value("agent-browser inventory failed"), true},
        {"a tab list that fails",
         R"({"sessions":{"vyd-a":[]},"fail":{"tab list":{"status":1,"stderr":"gone"}}})",
         R"({"session":"vyd-a"})", error_value("agent-browser inventory failed: gone"), true},
        {"a failure told only in the JSON answer, as agent-browser gives it",
         R"({"sessions":{"vyd-a":[]},"fail":{"tab list":{"status":1,"stdout":"{\"success\":false,\"error\":\"daemon gone\"}"}}})",
         R"({"session":"vyd-a"})", error_value("agent-browser inventory failed: daemon gone"), true},
    };
    BrowserMcpSession session;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        session.set_state(parsed(c.state));
        auto const reply = session.call_tool("agent_browser_inventory", parsed(c.arguments));
        auto const [text, is_error] = outcome(reply);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(is_error, c.is_error);
        // The inventory is answered by the proxy in each case, so agent-browser must never see the
        // call as a message.
        EXPECT_TRUE(session.received().empty());
    }
}

// Uses raw lines to check what outcome() hides: the exact envelope and the indentation of the tool
// text. The request id comes back as the string it was, and a call without arguments is treated as
// one without a lease.
TEST(BrowserMcpInventory, answers_in_the_reply_format_of_the_tools_answered_here) {
    BrowserMcpSession session;
    session.send(
        R"({"jsonrpc":"2.0","id":"inv","method":"tools/call","params":{"name":"agent_browser_inventory"}})");
    auto const line = session.next_line();
    ASSERT_TRUE(line);
    EXPECT_EQ(
        *line,
        R"({"jsonrpc":"2.0","id":"inv","result":{"content":[{"type":"text","text":"{\n  \"error\": \")" +
            refusal + R"(\"\n}"}],"isError":true}})");
    // The lease is checked first, so a refused inventory does not even list the sessions.
    EXPECT_EQ(session.command_log(), "");

    session.send(
        R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"agent_browser_inventory",)"
        R"("arguments":{"session":"vyd-a"}}})");
    auto const reply = session.next_message();
    auto const text = reply.at("result").at("content").at(0).at("text").get<std::string>();
    // Policy comes first and each level is indented by two spaces; the start is enough to show
    // that.
    EXPECT_TRUE(
        text.starts_with("{\n  \"policy\": {\n    \"externalUserBrowsers\": {\n      \"managed\": false,"))
        << text;
}

} // namespace
} // namespace tamsu
