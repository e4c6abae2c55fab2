/*
 * Runs the built program itself in its router modes and sees it as a parent process does:
 * arguments go in, standard streams and an exit status come out. One test gives it faulty
 * arguments and lets it end by itself. The other holds a whole conversation, with the router
 * between a client played by RouterSession and a connector started from the scenario's command.
 * Its steps build on each other: the first listing obtains the catalog that the later ones rely
 * on, and the input is closed last because that ends the router.
 */
#include "tests/core/literature_mcp_proxy/router_session.h"
#include "tests/support/desktop_process.h"

#include <csignal>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using namespace std::chrono_literals;
using testing::ConnectorScenario;
using testing::RouterSession;

TEST(McpRouterExecutable, argument_faults_end_with_one_diagnostic_line_and_exit_1) {
    struct Case {
        std::vector<std::string> arguments;
        char const* diagnostic;
    };
    // Without a name of its own the router reports as paper-search. The lone byte E9 is not valid
    // UTF-8 and comes out as U+FFFD, the bytes EF BF BD.
    Case const cases[] = {
        {{"--mcp-router"}, "MCP router (paper-search): missing MCP executable\n"},
        {{"--mcp-router", "docs"}, "MCP router (docs): missing MCP executable\n"},
        {{"--literature-mcp"}, "MCP router (paper-search): missing MCP executable\n"},
        {{"--mcp-router", "caf\xE9"}, "MCP router (caf\xEF\xBF\xBD): missing MCP executable\n"},
        {{"--literature-mcp", "/nonexistent/connector"},
         "MCP router (paper-search): could not start MCP connector: "},
    };
    for (Case const& c : cases) {
        platform::ProcessOptions options;
        options.program = TAMSU_EXECUTABLE;
        options.arguments = c.arguments;
        auto output = platform::run_captured(options, 20s);
        ASSERT_TRUE(output) << output.error().text();
        EXPECT_EQ(output->status.code, 1) << c.diagnostic;
        // Only the beginning is compared, because the last case leaves open the reason that
        // follows its colon.
        EXPECT_TRUE(output->stderr_text.starts_with(c.diagnostic)) << output->stderr_text;
        EXPECT_EQ(std::count(output->stderr_text.begin(), output->stderr_text.end(), '\n'), 1)
            << c.diagnostic;
        EXPECT_EQ(output->stdout_text, "") << c.diagnostic;
    }
}

TEST(McpRouterExecutable, serves_its_client_on_standard_streams_and_ends_with_it) {
    Json tools = Json::parse(R"([{"name":"search_arxiv","description":"Search arXiv"},{"name":"echo"}])");
    ConnectorScenario scenario(Json::object({{"tools", tools}}));
    std::vector<std::string> arguments{"--mcp-router", "docs"};
    for (std::string const& part : scenario.command())
        arguments.push_back(part);
    RouterSession router(TAMSU_EXECUTABLE, arguments);

    router.send(Json::parse(R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{}})"));
    auto listed = router.receive();
    ASSERT_TRUE(listed);
    Json const& listed_tools = listed->at("result").at("tools");
    EXPECT_EQ(
        listed_tools.at(0).at("description"),
        "Find a docs tool by task or source. Returns matching tool IDs and short argument hints; call_tool "
        "runs the selected one. Its tools: search_arxiv, echo.");
    EXPECT_EQ(
        listed_tools.at(1).at("description"),
        "Call one docs tool returned by search_tools. Its arguments must match the selected tool's hints.");

    router.send(Json::parse(
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"call_tool","arguments":{"tool_id":"docs/echo","arguments":{"a":"b"}}}})"));
    auto called = router.receive();
    ASSERT_TRUE(called);
    EXPECT_EQ(
        testing::key_sorted_text(*called),
        testing::key_sorted_text(Json::parse(
            R"({"jsonrpc":"2.0","id":2,"result":{"content":[{"type":"text","text":"{\"a\":\"b\"}"}]}})")));

    // The last line of a client may come without its line feed; the held catalog answers it.
    router.send_raw(R"({"jsonrpc":"2.0","id":3,"method":"tools/list"})");
    // The unfinished line above is completed only by the end of the input, so its answer can be
    // awaited only after this call.
    router.close_input();
    auto relisted = router.receive();
    ASSERT_TRUE(relisted);
    EXPECT_EQ(relisted->at("id"), 3);
    EXPECT_EQ(router.wait_exit(), 0);
    EXPECT_EQ(router.diagnostics(), "");
    auto const pid = scenario.connector_pid();
    ASSERT_TRUE(pid);
    // Signal 0 delivers nothing and only tests whether the process is there. The test polls
    // because an ended process still counts as there until it is reaped.
    EXPECT_TRUE(testing::eventually([&] { return ::kill(*pid, 0) != 0; }, 60s));
}

} // namespace
} // namespace tamsu
