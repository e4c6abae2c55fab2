/*
 * Starts agent-browser as a child and passes JSON-RPC messages, one to a line, between it and the
 * client. A client message goes through lease screening if it is a tool call, is written to the
 * child, and is noted as pending if it expects a reply. A line from the child is matched to its
 * pending request by id, and may have its catalogue rewritten or its browser's tabs isolated
 * before it reaches the client. One loop on one thread does all this, sleeping in poll between
 * rounds and answering overdue requests itself.
 */
#include "core/browser_mcp/browser_mcp_proxy.h"

#include "core/browser_mcp/agent_browser_commands.h"
#include "core/browser_mcp/browser_leases.h"
#include "core/browser_mcp/browser_tool_catalogue.h"
#include "core/json_rpc/json_lines.h"
#include "core/json_rpc/json_rpc_messages.h"
#include "core/support/files.h"
#include "core/support/unicode_text.h"
#include "tamsu/platform/process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace tamsu {

namespace {

constexpr std::size_t read_buffer_bytes = 8 * 1024;

// Late replies to requests given up on are dropped; this many of their ids are remembered.
constexpr std::size_t remembered_expired_ids = 64;

// A request forwarded to agent-browser whose reply is awaited.
struct PendingRequest {
    // Kept just as the client sent it, whatever its JSON type, since it is compared with the
    // child's reply and echoed when the deadline passes.
    Json id;
    // The whole request, because rewriting the catalogue depends on whether it carried a cursor.
    std::optional<Json> tools_list_request;
    // Set only for a call that opens a browser; its tabs are isolated when the reply comes.
    std::optional<std::string> newly_opened_lease;
    std::chrono::steady_clock::time_point deadline;
};

// Goes to stderr, because the client's output stream carries protocol messages and a stray line
// there would break them.
void report_child_noise(std::string_view line) {
    std::string text = "agent-browser MCP: ";
    text += line;
    text += '\n';
    std::fputs(text.c_str(), stderr);
}

// Gives the reader a descriptor of its own to close, which is not inherited across exec.
// O_NONBLOCK belongs to the open file description, so it also takes effect on the descriptor that
// was copied. A failed copy is returned empty.
UniqueFd non_blocking_copy(int fd) {
    UniqueFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (copy)
        (void)::fcntl(copy.get(), F_SETFL, ::fcntl(copy.get(), F_GETFL) | O_NONBLOCK);
    return copy;
}

// A protocol error rather than a tool result with `isError`, since the overdue request may be of
// any method, not just a tool call.
Json deadline_reply(Json const& id) {
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    reply["error"] = Json::object({{"code", -32001}, {"message", "agent-browser did not answer in time"}});
    return reply;
}

// The request id a cancellation names, when it is one.
std::optional<Json> cancelled_request(Json const& message, std::optional<std::string> const& method) {
    // An unset method compares unequal to the text, so a message without one is never taken for a
    // cancellation.
    if (method != "notifications/cancelled" || !message.contains("params") ||
        !message.at("params").is_object())
        return std::nullopt;
    auto const& params = message.at("params");
    if (!params.contains("requestId"))
        return std::nullopt;
    return params.at("requestId");
}

// Relays both ways on one thread. Requests go on to agent-browser as they come, each waiting for
// its reply up to a deadline, so that one call that never ends blocks neither the client's other
// requests nor its cancellations nor the end of its input.
class BrowserMcpRelay {
  public:
    // `m_server` is built from the pipe of `m_child`, so `m_child` must stay declared before it:
    // members are initialised in the order of their declaration, not of this list.
    BrowserMcpRelay(std::filesystem::path program, platform::ChildProcess child, ClientStreams streams,
                    std::chrono::milliseconds call_deadline)
        : m_program(std::move(program)), m_child(std::move(child)), m_streams(streams),
          m_call_deadline(call_deadline),
          m_client(non_blocking_copy(streams.input), read_buffer_bytes, max_json_rpc_line_bytes),
          m_server(non_blocking_copy(m_child.stdout_pipe().get()), read_buffer_bytes,
                   max_json_rpc_line_bytes) {}

    // Each round takes every line that is ready from the client, then from the child, and only
    // then checks for the end, expires requests and sleeps. Both readers must be drained before
    // sleeping, because a line already in a reader's buffer would not wake poll.
    Result<void> run() {
        for (;;) {
            while (!m_client_ended) {
                auto const line = m_client.next();
                if (line.kind == StreamLine::Kind::Fault)
                    return Error("could not read MCP request: " + line.text);
                if (line.kind == StreamLine::Kind::End)
                    m_client_ended = true;
                // Covers the end of the stream as well as a line that is not complete yet; the
                // latter is tried again after the next wait.
                if (line.kind != StreamLine::Kind::Line)
                    break;
                TRY(take_client_line(line.text));
            }
            while (!m_server_ended) {
                auto const line = m_server.next();
                if (line.kind == StreamLine::Kind::Fault)
                    return Error("could not read MCP response: " + line.text);
                if (line.kind == StreamLine::Kind::End)
                    m_server_ended = true;
                if (line.kind != StreamLine::Kind::Line)
                    break;
                TRY(take_server_line(line.text));
            }
            // Checked before the client's end, so that requests whose replies can no longer come
            // are reported as an error. With nothing pending, the child's end alone does not stop
            // the loop.
            if (m_server_ended && !m_pending.empty())
                return Error("agent-browser MCP exited unexpectedly");
            // A client that closed its input may still read the replies it waits for.
            if (m_client_ended && m_pending.empty())
                return {};
            // Comes after the child's lines were taken, so a reply already read in this round wins
            // over its deadline.
            TRY(expire_overdue());
            wait_for_input();
        }
    }

    // The client is gone: agent-browser's MCP server has no one left to serve.
    void end_child() {
        // Closing stdin tells the child that no more input comes, killing the group makes sure it
        // stops, and waiting last collects its exit status. Waiting before the kill could block
        // for as long as the child runs on.
        m_child.stdin_pipe().reset();
        m_child.kill_group();
        (void)m_child.wait();
    }

  private:
    // The result of poll is not needed: whatever woke it, the next round tries both streams
    // without blocking and looks at the deadlines again.
    void wait_for_input() {
        // poll skips negative descriptors. An ended stream left in the set would report its
        // hang-up at once each time, and the loop would spin.
        pollfd watched[2] = {{m_client_ended ? -1 : m_client.fd(), POLLIN, 0},
                             {m_server_ended ? -1 : m_server.fd(), POLLIN, 0}};
        // With nothing pending there is no deadline, so poll waits for input without limit.
        int timeout_ms = -1;
        if (!m_pending.empty()) {
            auto earliest = m_pending.front().deadline;
            for (auto const& pending : m_pending)
                earliest = std::min(earliest, pending.deadline);
            // Rounded up: 0.4 ms left becomes 1 ms. Rounded down it would be 0, and the loop would
            // spin until the deadline came.
            auto const left =
                std::chrono::ceil<std::chrono::milliseconds>(earliest - std::chrono::steady_clock::now());
            // A deadline already past gives 0, an immediate return. The upper bound also keeps the
            // cast in range: with 300,000 ms left poll sleeps 60,000, then the loop works out the
            // rest anew.
            timeout_ms = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
        }
        (void)::poll(watched, 2, timeout_ms);
    }

    // Answers overdue requests with an error and remembers their ids. A deadline equal to `now`
    // counts as overdue.
    Result<void> expire_overdue() {
        auto const now = std::chrono::steady_clock::now();
        for (auto pending = m_pending.begin(); pending != m_pending.end();) {
            if (pending->deadline > now) {
                ++pending;
                continue;
            }
            TRY(write_json_line(m_streams.output, deadline_reply(pending->id)));
            // Hands over a copy of the id, which must be taken before the entry is erased; `erase`
            // then gives the next entry, so the loop does not advance by itself here.
            forget(pending->id);
            pending = m_pending.erase(pending);
        }
        return {};
    }

    // The 65th id pushes out the oldest. A reply to an id no longer remembered is passed on like
    // any other message.
    void forget(Json id) {
        m_expired_ids.push_back(std::move(id));
        if (m_expired_ids.size() > remembered_expired_ids)
            m_expired_ids.pop_front();
    }

    // Blank lines are skipped, but text that is not JSON ends the relay, unlike an unreadable line
    // from the child, which is only logged.
    Result<void> take_client_line(std::string const& text) {
        auto const trimmed = trim_white_space(text);
        if (trimmed.empty())
            return {};
        auto parsed = parse_json(trimmed, DuplicateKeys::KeepLast);
        if (!parsed)
            return Error("invalid MCP request JSON: " + parsed.error().text());
        return relay(std::move(*parsed));
    }

    // Screens, forwards and records one client message. Only one with both a method and an id is
    // recorded as pending; a notification is forwarded and forgotten.
    Result<void> relay(Json message) {
        std::optional<std::string> method;
        std::optional<Json> id;
        if (message.is_object()) {
            if (message.contains("method") && message.at("method").is_string())
                method = message.at("method").get<std::string>();
            if (message.contains("id"))
                id = message.at("id");
        }

        PendingRequest pending;
        // Must come before forwarding, since screening strips arguments from `message` itself. A
        // call answered locally returns here, so the child never sees it and nothing is left
        // pending.
        if (method == "tools/call") {
            auto screening = screen_tool_call(m_program, message);
            if (screening.local_reply)
                return write_json_line(m_streams.output, *screening.local_reply);
            pending.newly_opened_lease = std::move(screening.newly_opened_lease);
        }
        TRY(forward(message));
        // A cancelled request gets no reply: the client has stopped waiting for it.
        if (auto const cancelled = cancelled_request(message, method))
            std::erase_if(m_pending, [&](PendingRequest const& waiting) {
                return same_json_value(waiting.id, *cancelled);
            });
        // A message with an id but no method answers a request of the server: nothing will
        // answer it in turn.
        if (!id || !method)
            return {};
        pending.id = std::move(*id);
        // Moved only now, when forwarding and the check for a cancellation have finished reading
        // the message.
        if (method == "tools/list")
            pending.tools_list_request = std::move(message);
        // The time starts after the write, so time spent on screening does not count against the
        // child.
        pending.deadline = std::chrono::steady_clock::now() + m_call_deadline;
        m_pending.push_back(std::move(pending));
        return {};
    }

    Result<void> forward(Json const& message) {
        std::string line;
        // Turns an encoding exception into an error, so that `run` returns normally and the child
        // is still ended afterwards.
        try {
            line = to_compact_json(message);
        } catch (std::exception const& error) {
            return Error(std::string("could not encode MCP request: ") + error.what());
        }
        // The newline ends the message; compact JSON has none inside.
        line += '\n';
        auto const written = write_all(m_child.stdin_pipe().get(), line);
        if (!written)
            return Error("could not forward MCP request: " + written.error().text());
        return {};
    }

    // Sorts the child's lines: text that is not JSON is logged, a reply to a pending request is
    // finished and sent, a late reply is dropped, and the child's own requests and notifications
    // pass unchanged.
    Result<void> take_server_line(std::string const& text) {
        auto const trimmed = trim_white_space(text);
        auto parsed = parse_json(trimmed, DuplicateKeys::KeepLast);
        if (!parsed) {
            report_child_noise(trimmed);
            return {};
        }
        Json& message = *parsed;
        bool const has_id = message.is_object() && message.contains("id");
        // A message with both an id and a method is a request by the child. It numbers those
        // itself, so such an id may equal a pending one and must not be matched.
        bool const is_reply = has_id && !message.contains("method");
        auto const pending =
            !is_reply ? m_pending.end() : std::ranges::find_if(m_pending, [&](auto const& waiting) {
                return same_json_value(message.at("id"), waiting.id);
            });
        if (pending == m_pending.end()) {
            // If request 7 ran out of time, the client already has an error for 7, and a second
            // answer to the same id must not follow.
            bool const expired = is_reply && std::ranges::any_of(m_expired_ids, [&](Json const& id) {
                                     return same_json_value(message.at("id"), id);
                                 });
            return expired ? Result<void>() : write_json_line(m_streams.output, message);
        }
        // Taken off the list before anything else, so that the early return below cannot leave it
        // there to expire and be answered twice.
        PendingRequest const answered = std::move(*pending);
        m_pending.erase(pending);
        if (answered.tools_list_request)
            rewrite_tool_catalogue(*answered.tools_list_request, message);
        // The client sees the reply only after isolation, so its next call finds the browser with
        // its surplus tabs already closed.
        if (answered.newly_opened_lease && !opened_with_error(message)) {
            if (auto replacement =
                    isolate_new_browser_tabs(m_program, *answered.newly_opened_lease, answered.id))
                return write_json_line(m_streams.output, *replacement);
        }
        return write_json_line(m_streams.output, message);
    }

    // Looks only for a result flagged `isError`. A reply with no result object gives false, so
    // isolation is still attempted for it.
    static bool opened_with_error(Json const& reply) {
        if (!reply.contains("result") || !reply.at("result").is_object())
            return false;
        auto const& result = reply.at("result");
        return result.contains("isError") && result.at("isError").is_boolean() &&
               result.at("isError").get<bool>();
    }

    // Used for the separate agent-browser runs that inspect leases and close tabs, beside the
    // long-lived child.
    std::filesystem::path m_program;
    platform::ChildProcess m_child;
    ClientStreams m_streams;
    std::chrono::milliseconds m_call_deadline;
    BoundedLineReader m_client;
    BoundedLineReader m_server;
    // Once set, the stream is neither read nor polled again.
    bool m_client_ended = false;
    bool m_server_ended = false;
    std::vector<PendingRequest> m_pending;
    // Oldest first, so the front is the one to drop.
    std::deque<Json> m_expired_ids;
};

} // namespace

// The first argument is the program and the rest are passed to it. The program path is also given
// to the relay, which runs it again for its own queries.
Result<void> run_browser_mcp_proxy(std::vector<std::string> const& arguments, ClientStreams streams,
                                   std::chrono::milliseconds call_deadline) {
    if (arguments.empty())
        return Error("missing agent-browser executable");
    platform::ProcessOptions options;
    options.program = arguments.front();
    options.arguments.assign(arguments.begin() + 1, arguments.end());
    auto environment = platform::Environment::current();
    environment.set("AGENT_BROWSER_NAMESPACE", agent_browser_namespace);
    options.environment = std::move(environment);
    options.stdin_mode = platform::Stdio::Pipe;
    options.stdout_mode = platform::Stdio::Pipe;
    // The child's stderr goes straight to that of the proxy and is not relayed.
    options.stderr_mode = platform::Stdio::Inherit;
    auto child = platform::spawn_process(options);
    if (!child)
        return Error("could not start agent-browser: " + child.error().text());
    if (!child->stdin_pipe())
        return Error("agent-browser stdin unavailable");
    if (!child->stdout_pipe())
        return Error("agent-browser stdout unavailable");

    BrowserMcpRelay relay(options.program, std::move(*child), streams, call_deadline);
    auto const outcome = relay.run();
    // Runs whether the relay ended well or with an error, which is why the outcome is held first.
    relay.end_child();
    return outcome;
}

} // namespace tamsu
