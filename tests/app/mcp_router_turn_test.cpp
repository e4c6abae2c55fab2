// Whole agent turns through the MCP router: the real agent server, started by the application's
// launch, calls connector tools through the router's two tools as a scripted model asks it to.
// The launch names the running program as the router, so this program also serves the router's
// modes, through the application's own entry.
#include "app/application.h"
#include "app/entry.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/support/base64.h"
#include "core/support/http_client.h"
#include "core/support/json.h"
#include "tests/core/literature_mcp_proxy/router_session.h"
#include "tests/support/command_harness.h"
#include "tests/support/desktop_process.h"
#include "tests/support/env_override.h"
#include "tests/support/scripted_model.h"

#include <chrono>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace tamsu {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using testing::model_received_tool_result;
using testing::start_scripted_model;

// The folder comes from a macro set by the build, so it does not depend on where the test is
// started.
std::filesystem::path const fakes = TAMSU_FAKES_DIR;

// A loaded machine can take minutes over a turn: the server fetches its model package first.
Result<HttpResponse> call_server(std::string const& method, std::string const& url,
                                 std::string const& password,
                                 std::optional<Json> const& body = std::nullopt) {
    HttpRequest request;
    request.method = method;
    request.url = url;
    // A body marks a request that may run a whole turn and gets four minutes. Requests without one
    // are quick reads, and a short limit lets the polling below try again soon.
    request.timeout = body ? 240s : 5s;
    // The user name is fixed and the password is the one the application reports after the launch.
    // The server expects both, joined by a colon and encoded as Base64.
    request.headers.emplace_back("Authorization", "Basic " + encode_base64("opencode:" + password));
    if (body) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = to_compact_json(*body);
    }
    return send_http_request(request);
}

// Builds one server entry of the agent's configuration. The command lists the program first and
// then its arguments, which is the form the launch later puts the router in front of.
Json local_server(std::vector<std::string> command) {
    Json entry = Json::object();
    entry["type"] = "local";
    entry["command"] = Json(std::move(command));
    entry["enabled"] = true;
    // The server's five seconds for a start and a call are short on a loaded machine.
    entry["timeout"] = 60000;
    return entry;
}

// One user turn in which the scripted model makes one tool call; the tool part it left.
Json turn_with_call(std::string const& url, std::string const& password, std::string const& session,
                    std::string const& tool, Json const& arguments) {
    // The wanted call travels as JSON inside the user's text, for example CALLS:
    // [{"name":"papers_search_tools","args":{"query":"paper doi"}}], and the scripted model
    // answers by making it.
    Json const calls = Json::array({Json::object({{"name", tool}, {"args", arguments}})});
    Json body = Json::object();
    body["model"] = Json::object({{"providerID", "scripted"}, {"modelID", "scripted"}});
    body["parts"] =
        Json::array({Json::object({{"type", "text"}, {"text", "CALLS: " + to_compact_json(calls)}})});
    auto const sent = call_server("POST", url + "/session/" + session + "/message", password, body);
    // The failure is recorded without ending the test here. The null returned is not an object, so
    // the caller's assertion stops the test.
    if (!sent || sent->status != 200) {
        ADD_FAILURE() << tool << ": " << (sent ? sent->body : sent.error().text());
        return nullptr;
    }
    // The tool parts are read back from the session's messages right after the request above has
    // answered, so the turn must be over by then.
    auto const listed = call_server("GET", url + "/session/" + session + "/message", password);
    if (!listed)
        return nullptr;
    // The last matching part wins. The test makes one call per tool in a session, so there is no
    // earlier one to confuse it with; null means that the tool was never called.
    Json found = nullptr;
    for (Json const& message : Json::parse(listed->body))
        for (Json const& part : message["parts"])
            if (part["type"] == "tool" && part["tool"] == tool)
                found = part;
    return found;
}

TEST(McpRouterTurn, the_agent_server_calls_connector_tools_through_the_router_in_whole_turns) {
    // Both variables are overridden before the harness exists, so values from the shell that runs
    // the tests cannot reach the launch or the programs it starts.
    testing::EnvOverride const routed("VYD_MCP_ROUTER", std::nullopt);
    testing::EnvOverride const literature("VYD_LITERATURE_ROUTER", std::nullopt);
    testing::TempDir model_folder;
    std::filesystem::path const model_requests = model_folder / "requests.jsonl";
    auto model = start_scripted_model(model_requests);
    ASSERT_TRUE(model);

    Json const lookup = Json::parse(R"({"name":"lookup","description":"Look up a paper by DOI",
        "inputSchema":{"type":"object","properties":{"doi":{"type":"string"}},"required":["doi"]}})");
    testing::ConnectorScenario scenario(Json::object({{"tools", Json::array({lookup})}}));
    // The scenario gives the connector's script and arguments without the interpreter, so `node`
    // is put in front. The launched command is later checked for it.
    std::vector<std::string> papers_command{"node"};
    for (std::string const& part : scenario.command())
        papers_command.push_back(part);
    std::string const everything_program =
        (fakes / "mcp-connectors/node_modules/@modelcontextprotocol/server-everything/dist/index.js")
            .string();

    testing::CommandHarness harness;
    // The launch reads and rewrites this same file, so the servers have to be written to it before
    // `start_runtime`. Entries added later would miss the router.
    std::filesystem::path const config_file =
        harness.app_data_dir() / "runtime/xdg-config/opencode/opencode.json";
    Json config = testing::scripted_model_config(model->port);
    config["mcp"] = Json::object({{"papers", local_server(papers_command)},
                                  {"everything", local_server({"node", everything_program, "stdio"})}});
    testing::write_text(config_file, to_compact_json(config));

    auto started = harness.call("start_runtime");
    ASSERT_TRUE(started && started->is_string()) << (started ? started->dump() : started.error().text());
    std::string const url = started->get<std::string>();
    std::string const password = MUST(harness.call("runtime_password")).get<std::string>();
    // Assertions below return early, and this destructor stops the server on those paths too. It
    // is declared after the harness, so it runs while the application it needs still exists.
    struct StopServer {
        testing::CommandHarness& harness;
        ~StopServer() { stop_agent_runtime(*env_state(harness.app())); }
    } const stop{harness};

    // The launch put the router in front of both servers.
    Json const launched = Json::parse(testing::read_text(config_file));
    for (char const* name : {"papers", "everything"}) {
        Json const& command = launched["mcp"][name]["command"];
        // The size is asserted before any element is read, since indexing a constant array past
        // its end is undefined. The expected form is the program, "--mcp-router", the server's
        // name, and then the original command beginning with "node".
        ASSERT_GE(command.size(), 4u) << name;
        EXPECT_EQ(command[1], "--mcp-router") << name;
        EXPECT_EQ(command[2], name) << name;
        EXPECT_EQ(command[3], "node") << name;
    }
    std::string status;
    // The servers connect some time after the launch returns, so their state is polled for up to
    // two minutes. A failed request counts as not yet, and the last body received is kept for the
    // failure message.
    ASSERT_TRUE(testing::eventually(
        [&] {
            auto const answer = call_server("GET", url + "/mcp", password);
            if (!answer)
                return false;
            status = answer->body;
            auto const parsed = parse_json(answer->body, DuplicateKeys::KeepLast);
            // This reads the parsed answer without checking it, so the return below must test that
            // it parsed and is an object first. A server missing from the answer yields an empty
            // string and counts as not connected.
            auto const connected = [&](char const* pointer) {
                return parsed->value(Json::json_pointer(pointer), std::string()) == "connected";
            };
            return parsed && parsed->is_object() && connected("/papers/status") &&
                   connected("/everything/status");
        },
        120s))
        << status;

    struct Case {
        std::string server;
        std::string query;
        std::string tool_id;
        Json arguments;
        std::string result;
    };
    // A tool's id is the server's name, a slash and the connector's own tool name. The model never
    // sees "lookup" or "echo" as tools; it reaches them through the router's search and call
    // tools.
    Case const cases[] = {
        {"papers", "paper doi", "papers/lookup", Json::object({{"doi", "10.1/x"}}), R"({"doi":"10.1/x"})"},
        {"everything", "echo", "everything/echo", Json::object({{"message", "routed hello"}}),
         "Echo: routed hello"},
    };
    for (Case const& c : cases) {
        // Every server gets a new session, so a part found in its messages cannot come from the
        // other server's turns.
        std::string const session =
            Json::parse(MUST(call_server("POST", url + "/session", password, Json::object())).body)["id"];

        // The search turn comes first, as it would for a real model, and its output must contain
        // the id that the next turn passes on.
        Json const searched = turn_with_call(url, password, session, c.server + "_search_tools",
                                             Json::object({{"query", c.query}}));
        ASSERT_TRUE(searched.is_object()) << c.server;
        EXPECT_EQ(searched["state"]["status"], "completed") << searched.dump();
        EXPECT_THAT(searched["state"]["output"].get<std::string>(),
                    HasSubstr("\"tool_id\":\"" + c.tool_id + "\""));

        Json const called =
            turn_with_call(url, password, session, c.server + "_call_tool",
                           Json::object({{"tool_id", c.tool_id}, {"arguments", c.arguments}}));
        ASSERT_TRUE(called.is_object()) << c.server;
        EXPECT_EQ(called["state"]["status"], "completed") << called.dump();
        EXPECT_THAT(called["state"]["output"].get<std::string>(), HasSubstr(c.result)) << c.server;
        // The turn went on with the connector's answer in front of the model.
        EXPECT_TRUE(model_received_tool_result(model_requests, c.result)) << c.server;
    }

    // Our connector received the call as the model made it, under the connector's own tool name.
    auto const calls = scenario.received_with_method("tools/call");
    // Exactly one call arrived: searching did not run the tool, and the "everything" turns went to
    // the other server.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["params"]["name"], "lookup");
    EXPECT_EQ(to_compact_json(calls[0]["params"]["arguments"]), R"({"doi":"10.1/x"})");
}

} // namespace
} // namespace tamsu

// The mode is decided before the test library sees the arguments. Without the early return, a
// start as router would run the tests again instead of serving the connector.
int main(int argc, char** argv) {
    if (tamsu::select_mode({argv, static_cast<std::size_t>(argc)}).mode == tamsu::Mode::McpRouter)
        return tamsu::dispatch_mode(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
