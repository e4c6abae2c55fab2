#include "core/browser_mcp/browser_mcp_proxy.h"
#include "core/json_rpc/json_lines.h"
#include "core/support/files.h"
#include "tests/support/browser_mcp_session.h"
#include "tests/support/env_override.h"

#include <csignal>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace tamsu {
namespace {

using testing::BrowserMcpSession;

// Must be in the compact form, since the first test compares it with to_compact_json of the last
// message the server received. The id 99 appears in no case, so its reply cannot be mistaken for a
// case's own.
constexpr char const* ping = R"({"jsonrpc":"2.0","id":99,"method":"ping"})";
// Compared as a whole string, so member order and spacing count.
constexpr char const* ping_reply = R"({"jsonrpc":"2.0","id":99,"result":{}})";

struct RelayCase {
    char const* name;
    std::vector<std::string> client_lines;
    // Everything the client reads, in order; each case ends with the ping and its reply, which
    // only arrives when the relay went on reading after the lines before it.
    std::vector<std::string> client_reads;
    // What agent-browser's MCP server received, in order.
    std::vector<std::string> server_received;
    // The whole of standard error, compared for equality; an empty text means that nothing may be
    // written there.
    std::string stderr_text;
};

// Sends all lines of a case and the ping without reading in between, then reads up to the ping's
// reply. If the relay waited for an answer to a notification, an array or a client's reply, the
// ping would get stuck behind it and the case would fail.
TEST(BrowserMcpRelay, passes_messages_through_in_order_and_waits_only_for_replies_of_requests) {
    std::string const notification = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
    // The same text stands escaped inside the fake/script request of its case. The two must stay
    // equal character for character, because the client is expected to read exactly this line
    // ahead of the reply with id 7.
    std::string const child_note =
        R"({"jsonrpc":"2.0","method":"notifications/message","params":{"level":"info"}})";
    // The id cases turn on JSON type as well as value: for a request with id 7, a message with id
    // "7" reaches the client but does not end the wait, and the reply with the number 7 does.
    // Likewise a request with id null is not answered by a message that has no id member.
    std::vector<RelayCase> const cases{
        {"initialize and its reply pass unchanged",
         {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"},
         {R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{}},"serverInfo":{"name":"agent-browser","version":"0"}}})"},
         {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"},
         ""},
        {"blank lines are skipped", {"", "   \t "}, {}, {}, ""},
        {"a notification is forwarded and not waited for", {notification}, {}, {notification}, ""},
        {"a child notification before the reply reaches the client first",
         {R"({"jsonrpc":"2.0","id":7,"method":"fake/script","params":{"before":[")" +
          std::string(
              R"({\"jsonrpc\":\"2.0\",\"method\":\"notifications/message\",\"params\":{\"level\":\"info\"}})") +
          R"("]}})"},
         {child_note, R"({"jsonrpc":"2.0","id":7,"result":{}})"},
         {},
         ""},
        {"a string id does not answer a number id",
         {R"({"jsonrpc":"2.0","id":7,"method":"fake/script","params":{"before":["{\"jsonrpc\":\"2.0\",\"id\":\"7\",\"result\":{}}"]}})"},
         {R"({"jsonrpc":"2.0","id":"7","result":{}})", R"({"jsonrpc":"2.0","id":7,"result":{}})"},
         {},
         ""},
        {"a null id waits for a null id, not for a message without one",
         {R"({"jsonrpc":"2.0","id":null,"method":"fake/script","params":{"before":["{\"jsonrpc\":\"2.0\",\"result\":1}"]}})"},
         {R"({"jsonrpc":"2.0","result":1})", R"({"jsonrpc":"2.0","id":null,"result":{}})"},
         {},
         ""},
        {"arrays and bare values are forwarded and not waited for", {"[1,2]", "5"}, {}, {"[1,2]", "5"}, ""},
        {"a reply of the client to the server is forwarded and not waited for",
         {R"({"jsonrpc":"2.0","id":5,"result":{"roots":[]}})"},
         {},
         {R"({"jsonrpc":"2.0","id":5,"result":{"roots":[]}})"},
         ""},
        {"plain text of the server goes to standard error only",
         {R"({"jsonrpc":"2.0","id":7,"method":"fake/script","params":{"before":["  Listening on stdio  "]}})"},
         {R"({"jsonrpc":"2.0","id":7,"result":{}})"},
         {},
         "agent-browser MCP: Listening on stdio\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserMcpSession session;
        for (auto const& line : c.client_lines)
            session.send(line);
        session.send(ping);
        std::vector<std::string> reads;
        // Testing for empty first keeps back() away from an empty vector. Reading stops at the
        // ping's reply, so the number of lines need not be known beforehand.
        while (reads.empty() || reads.back() != ping_reply) {
            auto line = session.next_line();
            if (!line) {
                ADD_FAILURE() << "no reply to the ping";
                // A non-fatal failure, so that the comparison below still shows which lines did
                // arrive.
                break;
            }
            reads.push_back(std::move(*line));
        }
        auto expected_reads = c.client_reads;
        expected_reads.push_back(ping_reply);
        EXPECT_EQ(reads, expected_reads);
        auto const [status, errors] = session.finish();
        EXPECT_EQ(status.code, 0);
        EXPECT_EQ(errors, c.stderr_text);
        // What the server got: the case's lines in the compact form, then the ping. Requests
        // of the cases that check only the order are left out of the comparison.
        auto const received = session.received();
        if (!c.server_received.empty()) {
            // The one extra message is the ping. The check is fatal because the loop below indexes
            // received by the expected size.
            ASSERT_EQ(received.size(), c.server_received.size() + 1);
            for (std::size_t i = 0; i < c.server_received.size(); ++i)
                EXPECT_EQ(to_compact_json(received[i]), c.server_received[i]);
        }
        // Fatal, since back() on an empty vector is undefined. This also covers the cases whose
        // requests are not compared.
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(to_compact_json(received.back()), ping);
    }
}

struct EndingCase {
    char const* name;
    // Without a value the session starts its usual server. Both given values, an empty list and a
    // path that does not exist, mean that no server comes up, and the test uses has_value() to
    // tell these cases apart.
    std::optional<std::vector<std::string>> mode_arguments;
    std::vector<std::string> client_lines;
    int exit_code;
    // Just the beginning, because some messages go on with details that the test does not pin
    // down. Empty stands for no error output at all.
    std::string stderr_start;
};

TEST(BrowserMcpRelay, ends_with_the_client_or_on_a_fatal_error_and_never_leaves_agent_browser_running) {
    std::vector<EndingCase> const cases{
        {"the client closes its input", {}, {}, 0, ""},
        {"the client writes a line that is not JSON",
         {},
         {"{oops"},
         1,
         "browser MCP proxy: invalid MCP request JSON: "},
        {"the client writes invalid UTF-8",
         {},
         {"{\"a\":\"\xff\"}"},
         1,
         "browser MCP proxy: could not read MCP request: "},
        {"agent-browser ends while a request waits",
         {},
         {R"({"jsonrpc":"2.0","id":3,"method":"fake/exit"})"},
         1,
         "browser MCP proxy: agent-browser MCP exited unexpectedly\n"},
        {"no program is given",
         std::vector<std::string>{},
         {},
         1,
         "browser MCP proxy: missing agent-browser executable\n"},
        {"the program cannot start",
         std::vector<std::string>{"/nonexistent/agent-browser"},
         {},
         1,
         "browser MCP proxy: could not start agent-browser: "},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Json state = Json::object();
        // Set in all cases, so that the process checks at the end do not rest on a server that
        // quits by itself once its input closes.
        state["lingerAfterEof"] = true;
        BrowserMcpSession session(state, c.mode_arguments);
        // With mode arguments there is no server to answer, so a ping would wait for a reply that
        // cannot come.
        if (!c.mode_arguments) {
            // The server is up once it has written its pid: the ping's reply says so.
            session.send(ping);
            EXPECT_EQ(session.next_line(), ping_reply);
        }
        for (auto const& line : c.client_lines)
            session.send(line);
        auto const [status, errors] = session.finish();
        EXPECT_EQ(status.code, c.exit_code);
        EXPECT_TRUE(errors.starts_with(c.stderr_start)) << errors;
        // Makes up for the prefix check, which any text passes when stderr_start is empty: no
        // newline is allowed then. A fatal error must take exactly one line.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), c.stderr_start.empty() ? 0 : 1) << errors;
        // The client gets nothing after the ping's reply. A fatal error shows on standard error
        // and in the exit code, and the waiting request with id 3 is not answered either.
        EXPECT_EQ(session.next_line(std::chrono::milliseconds(100)), std::nullopt);
        // agent-browser and what it started end with the proxy, whatever ends the proxy.
        auto const pid = session.server_pid();
        auto const helper = session.server_helper_pid();
        // Both pids must be known exactly when a server was expected. Without this check a missing
        // pid would silently skip the process checks below.
        EXPECT_EQ(pid.has_value(), !c.mode_arguments.has_value());
        EXPECT_EQ(helper.has_value(), !c.mode_arguments.has_value());
        if (pid) {
            EXPECT_FALSE(testing::process_is_running(*pid));
        }
        if (helper) {
            EXPECT_FALSE(testing::process_is_running(*helper));
        }
    }
}

// The proxy in this process on pipes, with a deadline that a test can wait out. Each read has a
// limit of its own: a relay that never gives up on the call would otherwise hang the test.
TEST(BrowserMcpRelay, a_call_left_unanswered_fails_at_its_deadline_while_the_client_is_served_meanwhile) {
    testing::TempDir state;
    // Set before the proxy thread starts, so that the agent-browser it launches inherits the
    // variable. It also outlives the thread, which is joined further down.
    testing::EnvOverride const state_folder("TAMSU_FAKE_AGENT_BROWSER_STATE", state.path().string());
    int to_proxy[2];
    int from_proxy[2];
    // O_CLOEXEC keeps the pipe ends out of the agent-browser process. If that held a copy of a
    // write end, closing the test's own end would not give the reader an end of input.
    ASSERT_EQ(::pipe2(to_proxy, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(from_proxy, O_CLOEXEC), 0);
    // Only the test's reading end is non-blocking, so that next() can report Waiting and the poll
    // below sets the time limit.
    ASSERT_EQ(::fcntl(from_proxy[0], F_SETFL, O_NONBLOCK), 0);
    UniqueFd client_writes(to_proxy[1]);
    UniqueFd proxy_reads(to_proxy[0]);
    UniqueFd proxy_writes(from_proxy[1]);
    BoundedLineReader client_reads{UniqueFd(from_proxy[0]), 4096, 1 << 20};
    std::promise<Result<void>> ended;
    // The lambda holds references to locals of the test, so the thread has to be joined before
    // they go away. The descriptors are lent through get(); the test keeps ownership and closes
    // them itself.
    std::thread proxy([&] {
        ended.set_value(run_browser_mcp_proxy({testing::fake_agent_browser().string(), "mcp"},
                                              {proxy_reads.get(), proxy_writes.get()},
                                              std::chrono::seconds(2)));
    });
    // A failed ASSERT leaves just this lambda, not the test, so the code still reaches the join of
    // the proxy thread.
    auto const send = [&](std::string const& line) {
        ASSERT_TRUE(write_all(client_writes.get(), line + "\n"));
    };
    // The next line the proxy writes, or a fault after 30 s. A relay stuck on agent-browser is freed
    // by ending agent-browser, so that the test can end.
    bool agent_browser_ended = false;
    auto const next_line = [&]() -> StreamLine {
        // Fixed once per call, so waking up without a complete line does not extend the limit.
        auto const give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            StreamLine line = client_reads.next();
            if (line.kind != StreamLine::Kind::Waiting)
                return line;
            // Rounded up: 0.4 ms left becomes 1 ms, where cutting off would give 0 and end the
            // wait too early.
            auto const left =
                std::chrono::ceil<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            // The result of poll does not matter. Data, a timeout and an interruption all lead
            // back to next() and a fresh look at the clock.
            pollfd readable{client_reads.fd(), POLLIN, 0};
            (void)::poll(&readable, 1, static_cast<int>(left.count()));
        }
        // The flag limits the kill to the first time-out, as the pid might belong to another
        // process later.
        if (auto const pid = read_file(state.path() / "mcp.pid"); pid && !agent_browser_ended)
            (void)::kill(std::stoi(*pid), SIGKILL);
        agent_browser_ended = true;
        return {StreamLine::Kind::Fault, "nothing came within 30 s"};
    };
    // Taken before the first request is sent, so the two seconds checked below cannot come out
    // short because the proxy began counting earlier.
    auto const started = std::chrono::steady_clock::now();
    send(R"({"jsonrpc":"2.0","id":1,"method":"fake/never"})");
    send(R"({"jsonrpc":"2.0","id":2,"method":"fake/never"})");
    send(ping);
    // Arrives while calls 1 and 2 are both still open, so an unanswered call does not hold up
    // later ones.
    EXPECT_EQ(next_line().text, ping_reply);
    // A cancelled call is not answered at all.
    send(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"requestId":2}})");
    // Call 2 was sent right after call 1 and would run out at about the same time. An error for it
    // would show up in place of the ping's reply or of the end of the stream below.
    EXPECT_EQ(
        next_line().text,
        R"({"jsonrpc":"2.0","id":1,"error":{"code":-32001,"message":"agent-browser did not answer in time"}})");
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    send(ping);
    EXPECT_EQ(next_line().text, ping_reply);
    // The end of the client's input is what lets the proxy return, so this has to come before the
    // join.
    client_writes.reset();
    proxy.join();
    EXPECT_TRUE(ended.get_future().get());
    // The test still owns this write end after the proxy has returned. Until it is closed the
    // reader would report Waiting rather than End.
    proxy_writes.reset();
    EXPECT_EQ(next_line().kind, StreamLine::Kind::End);
}

TEST(BrowserMcpRelay, agent_browser_serves_in_the_app_namespace) {
    BrowserMcpSession session;
    session.send(ping);
    EXPECT_EQ(session.next_line(), ping_reply);
    // Read after the ping's reply, when the server is known to be running.
    EXPECT_EQ(testing::read_text(session.folder() / "mcp-namespace.txt"), "veyra-desktop");
}

} // namespace
} // namespace tamsu
