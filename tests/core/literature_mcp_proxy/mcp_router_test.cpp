/*
 * Drives a router from both ends: RouterSession plays the client, and ConnectorScenario supplies
 * the command of a fake connector and a record of the messages that connector received. A test
 * sends JSON lines, reads what comes back to the client, and then compares the connector's record
 * or the router's exit code and diagnostics. The record is read only after a reply or notification
 * has shown that the connector got that far; reading it earlier would race with the processes.
 * Each test has its own scenario and session, so a router that ends or a catalog that is held
 * affects no other test.
 */
#include "core/literature_mcp_proxy/mcp_router.h"
#include "tests/core/literature_mcp_proxy/router_session.h"
#include "tests/support/desktop_process.h"

#include <csignal>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using namespace std::chrono_literals;
using testing::ConnectorKind;
using testing::ConnectorScenario;
using testing::eventually;
using testing::key_sorted_text;
using testing::RouterSession;

// Starting Node or Python takes seconds on a busy machine: limits that tests do not reach.
RouterTimeouts test_timeouts() {
    RouterTimeouts timeouts;
    // The write limit keeps its default here, since only the tests with short limits block the
    // connector's input.
    timeouts.forwarded_request = 30s;
    timeouts.tool_call = 30s;
    return timeouts;
}

// Limits that tests reach, for a connector that has started already.
RouterTimeouts short_timeouts() {
    RouterTimeouts timeouts;
    // Each limit is reached by a case below: this one by a request without an answer, the next by
    // a call that never returns, the last by a connector that stops reading.
    timeouts.forwarded_request = 1500ms;
    timeouts.tool_call = 1500ms;
    timeouts.connector_write = 1500ms;
    return timeouts;
}

// The recorded process id is the sign of a started connector. A failed ASSERT in a helper leaves
// only the helper, so the calling test is marked as failed but still runs on.
void wait_until_started(ConnectorScenario const& scenario) {
    ASSERT_TRUE(eventually([&] { return scenario.connector_pid().has_value(); }, 60s));
}

// The connector's name goes before its command, as --mcp-router expects. With --literature-mcp the
// tests pass scenario.command() alone, and the tool ids then begin with paper-search.
std::vector<std::string> router_arguments(std::string name, ConnectorScenario const& scenario) {
    std::vector<std::string> arguments{std::move(name)};
    for (std::string const& part : scenario.command())
        arguments.push_back(part);
    return arguments;
}

// The id is a Json value, so that a test can choose its JSON type: 1, 1.0 and "p" all go out as
// given.
Json request(Json id, std::string method, Json params = Json::object()) {
    Json message = Json::object();
    message["jsonrpc"] = "2.0";
    message["id"] = std::move(id);
    message["method"] = std::move(method);
    message["params"] = std::move(params);
    return message;
}

// Without an id no answer is due, so a test that needs to know that a notification arrived must
// look for another sign.
Json notification(std::string method, Json params = Json::object()) {
    Json message = Json::object();
    message["jsonrpc"] = "2.0";
    message["method"] = std::move(method);
    message["params"] = std::move(params);
    return message;
}

// There are two levels of arguments: the outer ones belong to the router's call_tool, the inner
// ones to the connector's tool. For docs/hold the outer object is
// {"tool_id":"docs/hold","arguments":{"drip":true}}, and only the inner object is meant for hold.
Json call_tool(Json id, std::string tool_id, Json arguments) {
    Json params = Json::object();
    params["name"] = "call_tool";
    params["arguments"] =
        Json::object({{"tool_id", std::move(tool_id)}, {"arguments", std::move(arguments)}});
    return request(std::move(id), "tools/call", std::move(params));
}

// The one text of a tool result the router made or shaped.
std::string result_text(Json const& response) {
    return response.at("result").at("content").at(0).at("text").get<std::string>();
}

// The default schema has no required list, so calls with empty arguments pass the router's check
// and reach the connector.
Json tool(std::string name, std::string description = "", Json schema = Json::object()) {
    Json object = Json::object();
    object["name"] = std::move(name);
    object["description"] = std::move(description);
    object["inputSchema"] = std::move(schema);
    return object;
}

Json const basic_tools =
    Json::array({tool("reply"), tool("hold"), tool("never"), tool("change_tools"), tool("exit"),
                 tool("echo", "Echoes", Json::parse(R"({"required":["text"]})"))});

TEST(McpRouter, passes_the_handshake_through_without_the_resources_capability) {
    ConnectorScenario scenario(Json::object({{"tools", basic_tools}}));
    RouterSession router("--mcp-router", router_arguments("docs", scenario), test_timeouts());

    router.send(request(0, "initialize", Json::parse(R"({"protocolVersion":"2025-06-18","capabilities":{},
        "clientInfo":{"name":"client","version":"1"}})")));
    auto initialized = router.receive();
    ASSERT_TRUE(initialized);
    // Sorting the keys takes the order of members out of the comparison, while a missing or
    // additional member, such as a resources capability, still shows.
    EXPECT_EQ(
        key_sorted_text(*initialized),
        key_sorted_text(Json::parse(
            R"({"jsonrpc":"2.0","id":0,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{"listChanged":true},"logging":{},"prompts":{}},"serverInfo":{"name":"fake-connector","version":"1.0"},"instructions":"Finds papers."}})")));

    router.send(notification("notifications/initialized"));
    // The notification gets no answer. The ping sent after it does, and by then the connector has
    // the notification on its record.
    router.send(request("p", "ping"));
    auto pong = router.receive();
    ASSERT_TRUE(pong);
    EXPECT_EQ(key_sorted_text(*pong),
              key_sorted_text(Json::parse(R"({"jsonrpc":"2.0","id":"p","result":{}})")));
    EXPECT_EQ(scenario.received_with_method("notifications/initialized").size(), 1u);
}

TEST(McpRouter, lists_its_two_tools_from_a_paged_catalog_fetched_once) {
    // An empty cursor is still a cursor and leads to another page; null ends the list. These pages
    // therefore take three fetches, with no cursor, with "" and with "c2".
    Json const pages = Json::parse(R"([
        {"tools":[{"name":"search_arxiv","description":"Search arXiv"}],"nextCursor":""},
        {"tools":[{"name":"fetch_paper"}],"nextCursor":"c2"},
        {"tools":[{"name":"search_pubmed"}],"nextCursor":null}])");
    ConnectorScenario scenario(Json::object({{"pages", pages}}));
    RouterSession router("--literature-mcp", scenario.command(), test_timeouts());

    // The cursor of the client has no meaning for the connector's pages: the first fetch recorded
    // below has empty params.
    router.send(request(1, "tools/list", Json::parse(R"({"cursor":"ignored"})")));
    auto listed = router.receive();
    ASSERT_TRUE(listed);
    Json const& tools = listed->at("result").at("tools");
    // The client sees two tools whatever the size of the catalog. The three names of the connector
    // appear only in the first description.
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0]["name"], "search_tools");
    EXPECT_EQ(tools[0]["description"],
              "Find a literature tool by task or source. Returns matching tool IDs and short argument hints; "
              "call_tool runs the selected one. Its tools: search_arxiv, fetch_paper, search_pubmed.");
    EXPECT_EQ(tools[1]["name"], "call_tool");
    EXPECT_FALSE(listed->at("result").contains("nextCursor"));

    // The second listing is answered from the held catalog, so the record still shows three
    // fetches and not six.
    router.send(request(2, "tools/list"));
    ASSERT_TRUE(router.receive());
    auto const fetches = scenario.received_with_method("tools/list");
    ASSERT_EQ(fetches.size(), 3u);
    // Compared as exact text, so the order of the members counts too. The number at the end of the
    // id counts the pages of one fetch from 0.
    EXPECT_EQ(to_compact_json(fetches[0]),
              R"({"jsonrpc":"2.0","id":"vyd-router-list-0","method":"tools/list","params":{}})");
    EXPECT_EQ(to_compact_json(fetches[1]["params"]), R"({"cursor":""})");
    EXPECT_EQ(fetches[1]["id"], "vyd-router-list-1");
    EXPECT_EQ(to_compact_json(fetches[2]["params"]), R"({"cursor":"c2"})");
    EXPECT_EQ(fetches[2]["id"], "vyd-router-list-2");
}

TEST(McpRouter, a_changed_tool_list_is_announced_and_fetched_again_from_the_first_page) {
    Json setup = Json::object({{"tools", basic_tools}});
    // The fake connector offers this list once change_tools has been called, so the name
    // search_new in a description proves a new fetch.
    setup["tools_after_change"] = Json::array({tool("search_new")});
    ConnectorScenario scenario(setup);
    RouterSession router("--mcp-router", router_arguments("docs", scenario), test_timeouts());

    router.send(request(1, "tools/list"));
    ASSERT_TRUE(router.receive());
    // One call brings three messages in a fixed order: the announcement of the change, a request
    // of the connector's own, and the result of the call. The first two pass to the client while
    // the call is still pending.
    router.send(call_tool(2, "docs/change_tools", Json::object()));
    auto announced = router.receive();
    ASSERT_TRUE(announced);
    EXPECT_EQ(announced->at("method"), "notifications/tools/list_changed");
    auto roots = router.receive();
    ASSERT_TRUE(roots);
    EXPECT_EQ(to_compact_json(*roots), R"({"jsonrpc":"2.0","id":"connector-1","method":"roots/list"})");
    auto called = router.receive();
    ASSERT_TRUE(called);
    EXPECT_EQ(result_text(*called), "changed");

    // The client's answer to the connector's request has no method and goes through unchanged.
    router.send(Json::parse(R"({"jsonrpc":"2.0","id":"connector-1","result":{"roots":[]}})"));
    // The ping makes sure that everything sent before it has been handled. The count after it
    // shows that the announcement alone fetches nothing; the router waits until a catalog is
    // needed.
    router.send(request(3, "ping"));
    ASSERT_TRUE(router.receive());
    EXPECT_EQ(scenario.received_with_method("tools/list").size(), 1u);

    router.send(request(4, "tools/list"));
    auto relisted = router.receive();
    ASSERT_TRUE(relisted);
    EXPECT_NE(relisted->at("result")
                  .at("tools")
                  .at(0)
                  .at("description")
                  .get<std::string>()
                  .find("Its tools: search_new."),
              std::string::npos);
    auto const fetches = scenario.received_with_method("tools/list");
    ASSERT_EQ(fetches.size(), 2u);
    // The page number starts again at 0 with a new fetch, so this id is the same as in the first
    // one.
    EXPECT_EQ(fetches[1]["id"], "vyd-router-list-0");
    bool answer_reached_connector = false;
    // The answer carries no method, so received_with_method cannot find it and the whole record is
    // searched.
    for (Json const& message : scenario.received())
        answer_reached_connector |=
            to_compact_json(message) == R"({"jsonrpc":"2.0","id":"connector-1","result":{"roots":[]}})";
    EXPECT_TRUE(answer_reached_connector);
}

TEST(McpRouter, requests_that_arrive_while_a_call_is_pending_are_answered_afterwards_in_order) {
    ConnectorScenario scenario(Json::object({{"tools", basic_tools}}));
    RouterSession router("--mcp-router", router_arguments("docs", scenario), test_timeouts());

    // With drip the held call sends notifications, and these tell the test that the call has
    // reached the connector.
    router.send(call_tool(1, "docs/hold", Json::object({{"drip", true}})));
    router.send(request("a", "ping"));
    router.send(request(2, "ping"));
    // The connector's notifications reach the client while the call waits.
    auto dripped = router.receive();
    ASSERT_TRUE(dripped);
    EXPECT_EQ(dripped->at("method"), "notifications/message");
    // The pings wait in the router, not in the connector: nothing but the call has been forwarded
    // as a request.
    EXPECT_TRUE(scenario.received_with_method("ping").empty());

    // The release is a notification and is forwarded at once. If it were queued like the pings,
    // the call that they wait for would never end.
    router.send(notification("test/release"));
    std::vector<Json> answers;
    while (answers.size() < 3) {
        auto message = router.receive();
        ASSERT_TRUE(message);
        // More drips may come in between. They have no id and are not counted as answers.
        if (message->contains("id"))
            answers.push_back(*message);
    }
    EXPECT_EQ(answers[0]["id"], 1);
    EXPECT_EQ(result_text(answers[0]), "released");
    EXPECT_EQ(answers[1]["id"], "a");
    EXPECT_EQ(answers[2]["id"], 2);
}

TEST(McpRouter, requests_past_a_full_queue_are_refused_one_by_one_and_the_router_goes_on) {
    ConnectorScenario scenario(Json::object({{"tools", basic_tools}}));
    RouterSession router("--mcp-router", router_arguments("docs", scenario), test_timeouts());
    router.send(call_tool(1, "docs/hold", Json::object({{"drip", true}})));
    // The call is pending, so the pings with ids 100 to 139 have to queue. The queue takes 32 of
    // them, 100 to 131, and the remaining eight, 132 to 139, are refused.
    for (int index = 0; index < 40; ++index)
        router.send(request(100 + index, "ping"));
    // The connector's notification says the call has reached it and waits for the release.
    std::vector<Json> refused;
    bool holding = false;
    // The refusals come from the router and the notification from the connector, so either may be
    // first; the loop waits for both. Releasing the call earlier could free places in the queue
    // and change which pings are refused.
    while (refused.size() < 8 || !holding) {
        auto message = router.receive();
        ASSERT_TRUE(message);
        if (message->contains("error"))
            refused.push_back(*message);
        holding = holding || message->value("method", "") == "notifications/message";
    }
    for (std::size_t index = 0; index < refused.size(); ++index) {
        // Refusals keep the order of arrival: index 0 is id 132 and index 7 is id 139.
        EXPECT_EQ(refused[index]["id"], 132 + static_cast<int>(index));
        EXPECT_EQ(refused[index]["error"]["message"], "too many queued MCP requests");
    }

    router.send(notification("test/release"));
    std::vector<Json> answered;
    // One answer for the held call and 32 for the queued pings make 33. The eight refusals have
    // been read already, so a message with an id is now one of these.
    while (answered.size() < 33) {
        auto message = router.receive();
        ASSERT_TRUE(message);
        if (message->contains("id"))
            answered.push_back(*message);
    }
    EXPECT_EQ(answered[0]["id"], 1);
    EXPECT_EQ(answered[1]["id"], 100);
    EXPECT_EQ(answered[32]["id"], 131);
    // The queue is empty again, and a new request is accepted as before.
    router.send(request("after", "ping"));
    auto after = router.receive();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->at("id"), "after");
}

// A connector would drop such a request without a word, and the router would wait for its answer
// until the time limit ends it.
TEST(McpRouter, a_request_whose_method_is_not_a_string_is_refused_and_the_router_goes_on) {
    ConnectorScenario scenario(Json::object({{"tools", basic_tools}}));
    RouterSession router("--mcp-router", router_arguments("docs", scenario), test_timeouts());
    // Starts from a well-formed request and replaces only the method, so that nothing else can be
    // the reason for the refusal.
    auto const odd_request = [](int id, Json method) {
        Json message = request(id, "");
        message["method"] = std::move(method);
        return message;
    };
    // The ASSERT leaves only this lambda, which is enough to keep an empty answer from being
    // dereferenced below.
    auto const expect_refused = [](std::optional<Json> const& answer, int id) {
        ASSERT_TRUE(answer) << id;
        EXPECT_EQ(answer->at("id"), id);
        // In JSON-RPC -32600 means Invalid Request.
        EXPECT_EQ(answer->at("error").at("code"), -32600) << to_compact_json(*answer);
    };
    Json const methods[] = {5, Json::object({{"name", "ping"}}), nullptr};
    // No call is pending here, so each refusal comes back directly and is read before the next
    // request goes out.
    for (int index = 0; index < 3; ++index) {
        router.send(odd_request(10 + index, methods[index]));
        expect_refused(router.receive(), 10 + index);
    }

    // Queued behind a call, it is refused in its turn.
    router.send(call_tool(1, "docs/hold", Json::object({{"drip", true}})));
    router.send(odd_request(20, 7));
    router.send(request(21, "ping"));
    std::optional<Json> held;
    // Waits for the first drip, so that the release is not sent before the connector holds the
    // call.
    while (!held || held->value("method", "") != "notifications/message") {
        held = router.receive();
        ASSERT_TRUE(held);
    }
    router.send(notification("test/release"));
    std::vector<Json> answers;
    while (answers.size() < 3) {
        auto message = router.receive();
        ASSERT_TRUE(message);
        if (message->contains("id"))
            answers.push_back(*message);
    }
    EXPECT_EQ(answers[0]["id"], 1);
    // The refusal keeps its place between the call and the ping. A full queue is different: there
    // the refusal is sent while the call is still pending.
    expect_refused(answers[1], 20);
    EXPECT_EQ(answers[2]["id"], 21);
    EXPECT_TRUE(answers[2].contains("result"));
}

TEST(McpRouter, a_call_ends_the_router_after_its_error_result_when_the_wait_cannot_go_on) {
    struct Case {
        char const* name;
        // Runs after the call has been sent, and does what ends the wait or, in the last case,
        // nothing.
        std::function<void(RouterSession&)> disturb;
        char const* error;
        bool drip = false;
    };
    Case const cases[] = {
        {"cancelled",
         [](RouterSession& router) {
             // An id of another JSON type is another request: the wait goes on.
             router.send(notification("notifications/cancelled", Json::parse(R"({"requestId":7.0})")));
             router.send(notification("notifications/cancelled", Json::parse(R"({"requestId":"7"})")));
             // Short enough to stay below the call's limit of 1500ms, which would otherwise end
             // the wait by itself. The case works without drip, because a drip would break the
             // silence.
             EXPECT_TRUE(router.stays_quiet(500ms));
             router.send(notification("notifications/cancelled", Json::parse(R"({"requestId":7})")));
         },
         "tool call cancelled"},
        {"client gone", [](RouterSession& router) { router.close_input(); }, "MCP client disconnected"},
        // Notifications that keep coming do not extend the time limit.
        {"timed out", [](RouterSession&) {}, "MCP connector timed out", true},
    };
    // Every case ends its router, so each gets a new scenario and session.
    for (Case const& c : cases) {
        ConnectorScenario scenario(Json::object({{"tools", basic_tools}}));
        RouterSession router("--mcp-router", router_arguments("docs", scenario), short_timeouts());
        // The catalog is held before the call: a fetch that fails ends the router without a reply.
        wait_until_started(scenario);
        router.send(request(0, "tools/list"));
        ASSERT_TRUE(router.receive()) << c.name;
        router.send(call_tool(7, "docs/never", Json::object({{"drip", c.drip}})));
        c.disturb(router);
        std::optional<Json> answer;
        // Skips the drips up to the message with an id. If the router closes its output without
        // such a message, the loop stops and the ASSERT below names the case.
        while (auto message = router.receive()) {
            if (message->contains("id")) {
                answer = std::move(message);
                break;
            }
        }
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->at("id"), 7) << c.name;
        // The reason is packed as JSON inside the text of a normal tool result, for example
        // {"error":"tool call cancelled"}, and isError marks it. It is not a JSON-RPC error.
        EXPECT_EQ(result_text(*answer), to_compact_json(Json::object({{"error", c.error}}))) << c.name;
        EXPECT_EQ(answer->at("result").at("isError"), true) << c.name;
        // A call that could be answered counts as an orderly end, even after a timeout: exit code
        // 0 and no diagnostics. A forwarded request that times out ends with 1 in the next test.
        EXPECT_EQ(router.wait_exit(), 0) << c.name;
        EXPECT_EQ(router.diagnostics(), "") << c.name;
    }
}

TEST(McpRouter, ends_with_a_diagnostic_line_and_no_reply_when_the_conversation_breaks) {
    struct Case {
        char const* name;
        Json scenario;
        // Sends what breaks the conversation and does not wait for a reply, since none may come.
        std::function<void(RouterSession&)> act;
        char const* diagnostic;
        // In this table only the connector that stops reading needs the other kind.
        ConnectorKind kind = ConnectorKind::Sdk;
    };
    Case const cases[] = {
        {"unanswered request", Json::object(),
         [](RouterSession& router) { router.send(request(1, "test/silent")); },
         "MCP router (docs): MCP connector timed out\n"},
        {"connector gone while waiting", Json::object(),
         [](RouterSession& router) { router.send(request(1, "test/exit")); },
         "MCP router (docs): MCP connector exited unexpectedly\n"},
        {"connector gone", Json::object(),
         [](RouterSession& router) { router.send(notification("test/exit")); },
         "MCP router (docs): MCP connector exited unexpectedly\n"},
        {"endless catalog", Json::object({{"endless_pages", true}}),
         [](RouterSession& router) { router.send(request(1, "tools/list")); },
         "MCP router (docs): MCP connector tool catalog has too many pages\n"},
        {"no catalog", Json::object({{"list_error", true}}),
         [](RouterSession& router) { router.send(call_tool(1, "docs/reply", Json::object())); },
         "MCP router (docs): MCP connector returned no tool catalog\n"},
        {"connector stops reading", Json::object(),
         [](RouterSession& router) {
             // From here the connector leaves its input unread. The eight messages below carry 64
             // KiB of padding each, 512 KiB together.
             router.send(notification("test/deaf"));
             // More than a pipe holds: the router's write waits for room until its limit.
             for (int index = 0; index < 8; ++index)
                 router.send(notification("notifications/progress",
                                          Json::object({{"pad", std::string(64 * 1024, 'x')}})));
         },
         "MCP router (docs): write timed out: the reader takes no input\n", ConnectorKind::Misbehaving},
        {"not JSON", Json::object(),
         [](RouterSession& router) {
             // Blank lines are passed over. If they were faults, the router would already end
             // here, and not with the complaint about the next line.
             router.send_raw(" \t\r\n\n");
             // Each value is valid JSON by itself, but a line must hold exactly one.
             router.send_raw("{\"jsonrpc\":\"2.0\"} {}\n");
         },
         "MCP router (docs): invalid MCP request JSON: "},
    };
    for (Case const& c : cases) {
        ConnectorScenario scenario(c.scenario, c.kind);
        RouterSession router("--mcp-router", router_arguments("docs", scenario), short_timeouts());
        // The limits are short, so the time a connector needs to start must not count against
        // them.
        wait_until_started(scenario);
        c.act(router);
        EXPECT_EQ(router.wait_exit(), 1) << c.name;
        std::string const diagnostics = router.diagnostics();
        EXPECT_TRUE(diagnostics.starts_with(c.diagnostic)) << c.name << ": " << diagnostics;
        // Together with the beginning compared above, this rules out a second line of diagnostics,
        // such as a follow-up fault reported while the router shuts down.
        EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << c.name;
        // The client gets no reply to the request that was pending; the exit code and the
        // diagnostic are all that tells it.
        EXPECT_FALSE(router.receive(100ms)) << c.name;
        // Wrapped in a string_view because == on two char pointers would compare addresses and not
        // the text.
        if (std::string_view(c.name) == "endless catalog") {
            auto const pages = scenario.received_with_method("tools/list");
            // The router gives up after 64 pages, numbered 0 to 63, so a connector that always
            // names another cursor cannot keep it busy forever.
            ASSERT_EQ(pages.size(), 64u);
            EXPECT_EQ(pages.back()["id"], "vyd-router-list-63");
        }
    }
}

TEST(McpRouter, ids_are_matched_by_json_type_and_value) {
    // Lines that are not JSON-RPC, between the answers, are passed over.
    ConnectorScenario scenario(Json::object({{"noise", true}}), ConnectorKind::Misbehaving);
    RouterSession router("--mcp-router", router_arguments("docs", scenario), test_timeouts());
    // The connector first answers id 1, which is not the pending request 1.0: it passes to the client.
    router.send(request(1.0, "test/late", Json::object({{"late_id", 1}})));
    auto late = router.receive();
    ASSERT_TRUE(late);
    EXPECT_EQ(to_compact_json(*late), R"({"jsonrpc":"2.0","id":1,"result":{"late":true}})");
    auto answer = router.receive();
    ASSERT_TRUE(answer);
    // Compared as text, since the text tells 1.0 from 1. The noise lines reach the client nowhere:
    // the two answers follow each other directly.
    EXPECT_EQ(to_compact_json(*answer), R"({"jsonrpc":"2.0","id":1.0,"result":{"late":false}})");
}

TEST(McpRouter, a_connector_error_response_reaches_the_client_unchanged) {
    ConnectorScenario scenario;
    RouterSession router("--mcp-router", router_arguments("docs", scenario), test_timeouts());
    // The error comes from the connector. The router neither replaces it nor takes it as a reason
    // to end.
    router.send(request("x", "resources/list"));
    auto answer = router.receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(to_compact_json(*answer),
              R"({"jsonrpc":"2.0","id":"x","error":{"code":-32601,"message":"Method not found"}})");
}

TEST(McpRouter, searches_and_calls_connector_tools_through_its_own_two) {
    Json tools = basic_tools;
    // Adds a seventh tool to a copy of the basic ones; it alone has words in common with the query
    // "paper doi".
    tools.push_back(tool("lookup", "Look up a paper by DOI",
                         Json::parse(R"({"properties":{"doi":{"type":"string"}},"required":["doi"]})")));
    ConnectorScenario scenario(Json::object({{"tools", tools}}));
    RouterSession router("--mcp-router", router_arguments("docs", scenario), test_timeouts());

    Json search =
        Json::object({{"name", "search_tools"}, {"arguments", Json::object({{"query", "paper doi"}})}});
    router.send(request(1, "tools/call", search));
    auto found = router.receive();
    ASSERT_TRUE(found);
    // The result is a JSON array inside one text. Each entry has the full tool id that call_tool
    // wants, and the argument hints are taken from the properties of the tool's schema.
    EXPECT_EQ(
        result_text(*found),
        R"([{"tool_id":"docs/lookup","description":"Look up a paper by DOI","required":["doi"],"arguments":{"doi":{"type":"string"}}}])");
    EXPECT_EQ(found->at("result").at("isError"), false);

    // The arguments are deliberately out of alphabetical order, to show that the router forwards
    // them in the order given.
    router.send(call_tool(2, "docs/lookup", Json::parse(R"({"zeta":1,"doi":"10.1/x","alpha":[true]})")));
    auto called = router.receive();
    ASSERT_TRUE(called);
    EXPECT_EQ(
        key_sorted_text(*called),
        key_sorted_text(Json::parse(
            R"({"jsonrpc":"2.0","id":2,"result":{"content":[{"type":"text","text":"{\"zeta\":1,\"doi\":\"10.1/x\",\"alpha\":[true]}"}]}})")));
    auto const calls = scenario.received_with_method("tools/call");
    ASSERT_EQ(calls.size(), 1u);
    // On the way to the connector the call is unwrapped: docs/lookup becomes lookup, the inner
    // arguments become the arguments, and the client's id 2 stays.
    EXPECT_EQ(
        to_compact_json(calls[0]),
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"lookup","arguments":{"zeta":1,"doi":"10.1/x","alpha":[true]}}})");

    // The router checks the required arguments itself. This call and the next one are answered
    // without the connector, whose count of calls stays at 1 below.
    router.send(call_tool(3, "docs/lookup", Json::object()));
    auto refused = router.receive();
    ASSERT_TRUE(refused);
    EXPECT_EQ(result_text(*refused), R"({"error":"missing required argument: doi"})");
    router.send(request(4, "tools/call", Json::object({{"name", "other"}})));
    auto unknown = router.receive();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(result_text(*unknown), R"({"error":"unknown router tool"})");
    EXPECT_EQ(unknown->at("result").at("isError"), true);
    EXPECT_EQ(scenario.received_with_method("tools/call").size(), 1u);
}

TEST(McpRouter, an_arxiv_title_search_that_misses_is_retried_quoted_and_answers_the_paper_alone) {
    Json setup = Json::object();
    setup["tools"] = Json::array({tool("search_arxiv", "Search arXiv")});
    // The first answer holds no paper with the title searched for, which is what sets off the
    // second search.
    setup["arxiv_first"] =
        Json::parse(R"({"content":[{"type":"text","text":"[{\"title\":\"Other work\"}]"}]})");
    // The wanted paper comes second, with other capitals and a double space, so it is found only
    // if titles are compared by words and without case.
    setup["arxiv_quoted"] = Json::parse(
        R"({"content":[{"type":"text","text":"{\"papers\":[{\"title\":\"Other\"},{\"title\":\"Attention Is  All You Need\",\"id\":\"1706.03762\"}]}"}],"_meta":{}})");
    ConnectorScenario scenario(setup);
    RouterSession router("--literature-mcp", scenario.command(), test_timeouts());

    router.send(
        call_tool(5, "paper-search/search_arxiv", Json::parse(R"({"query":"attention is all you need"})")));
    auto answer = router.receive();
    ASSERT_TRUE(answer);
    // Only the matching paper is left in the text, as one object without the papers list around
    // it. Its title keeps the connector's spelling, and _meta is gone.
    EXPECT_EQ(
        key_sorted_text(*answer),
        key_sorted_text(Json::parse(
            R"({"jsonrpc":"2.0","id":5,"result":{"content":[{"type":"text","text":"{\"title\":\"Attention Is  All You Need\",\"id\":\"1706.03762\"}"}]}})")));
    auto const calls = scenario.received_with_method("tools/call");
    ASSERT_EQ(calls.size(), 2u);
    // The retry puts the title in quotation marks and asks for 10 results, though the client named
    // no number.
    EXPECT_EQ(to_compact_json(calls[1]["params"]["arguments"]),
              R"({"query":"\"attention is all you need\"","max_results":10})");
    // The retry uses the client's id again, which is possible because the first call has been
    // answered by then.
    EXPECT_EQ(calls[1]["id"], 5);
}

TEST(McpRouter, closing_its_input_ends_the_router_and_its_connector) {
    ConnectorScenario scenario;
    RouterSession router("--mcp-router", router_arguments("docs", scenario), test_timeouts());
    // The answered ping proves that the connector is running, so its process id is known before
    // the input is closed.
    router.send(request(1, "ping"));
    ASSERT_TRUE(router.receive());
    auto const pid = scenario.connector_pid();
    ASSERT_TRUE(pid);
    router.close_input();
    EXPECT_EQ(router.wait_exit(), 0);
    EXPECT_EQ(router.diagnostics(), "");
    // The connector must be gone as well, not only the router. Signal 0 tests for the process
    // without disturbing it.
    EXPECT_TRUE(eventually([&] { return ::kill(*pid, 0) != 0; }, 60s));
}

} // namespace
} // namespace tamsu
