// The real agent server as the router's client, started the way our launch starts it with a
// routed MCP entry in its configuration.
#include "core/support/base64.h"
#include "core/support/http_client.h"
#include "tamsu/platform/net.h"
#include "tests/core/literature_mcp_proxy/router_session.h"
#include "tests/support/desktop_process.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using namespace std::chrono_literals;
using testing::ConnectorScenario;

TEST(McpRouterAgent, the_agent_server_connects_and_lists_tools_through_the_router) {
    // The scenario plays the connector behind the router, offers a catalog of one tool and records
    // the requests it receives.
    ConnectorScenario scenario(
        Json::parse(R"({"tools":[{"name":"search_arxiv","description":"Search arXiv"}]})"));
    testing::TempDir home;
    // The agent server starts our executable as the router, and the router gets the connector's
    // own command as its remaining arguments. The chain is thus agent server, router, connector.
    Json command = Json::array({TAMSU_EXECUTABLE, "--mcp-router", "docs"});
    for (std::string const& part : scenario.command())
        command.push_back(part);
    Json config = Json::object();
    config["mcp"] =
        Json::object({{"docs", Json::object({{"type", "local"}, {"command", command}, {"enabled", true}})}});
    testing::write_text(home / "config/opencode/opencode.json", to_compact_json(config));
    std::filesystem::create_directories(home / "workspace");

    // The port is only known to be free at the moment of the probe; the server binds it later.
    std::uint16_t const port = MUST(platform::probe_free_loopback_port());
    platform::ProcessOptions options;
    options.program = std::filesystem::path(TAMSU_EXECUTABLE).parent_path() / "opencode";
    options.arguments = {"serve", "--hostname", "127.0.0.1", "--port", std::to_string(port)};
    options.working_dir = home / "workspace";
    platform::Environment environment = platform::Environment::current();
    // All four base folders are moved, so the server reads just the configuration written above
    // and leaves the user's own data alone.
    environment.set("XDG_CONFIG_HOME", (home / "config").string());
    environment.set("XDG_DATA_HOME", (home / "data").string());
    environment.set("XDG_CACHE_HOME", (home / "cache").string());
    environment.set("XDG_STATE_HOME", (home / "state").string());
    environment.set("OPENCODE_SERVER_PASSWORD", "router-test");
    options.environment = std::move(environment);
    auto server = platform::spawn_process(options);
    ASSERT_TRUE(server) << server.error().text();

    std::string const url =
        "http://127.0.0.1:" + std::to_string(port) + "/mcp?directory=" + (home / "workspace").string();
    std::string status;
    // The server needs time to start, so a failed request clears the status and is tried again.
    // Each request has its own two-second timeout, so one that hangs does not use up the whole
    // wait.
    EXPECT_TRUE(testing::eventually(
        [&] {
            HttpRequest request;
            request.url = url;
            request.timeout = 2s;
            request.headers.emplace_back("Authorization", "Basic " + encode_base64("opencode:router-test"));
            auto response = send_http_request(request);
            status = response ? response->body : "";
            return status.find("\"connected\"") != std::string::npos;
        },
        90s))
        << status;
    // The exact match also shows that "docs" is the only MCP entry the server knows, with none
    // picked up from elsewhere.
    EXPECT_EQ(status, R"({"docs":{"status":"connected"}})");
    // The server asked for the router's tools, for which the router fetched the connector's catalog.
    EXPECT_TRUE(
        testing::eventually([&] { return !scenario.received_with_method("tools/list").empty(); }, 60s));
    // One handshake must serve the whole session: neither the repeated status requests nor the
    // listing of tools may open another.
    EXPECT_EQ(scenario.received_with_method("initialize").size(), 1u);
    // The router runs as a child of the server, so the whole process group is ended and not the
    // server alone.
    server->kill_group();
}

} // namespace
} // namespace tamsu
