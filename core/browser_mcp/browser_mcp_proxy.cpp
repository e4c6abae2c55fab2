#include "core/browser_mcp/browser_mcp_proxy.h"

#include "core/browser_mcp/agent_browser_commands.h"
#include "core/browser_mcp/browser_leases.h"
#include "core/browser_mcp/browser_tool_catalogue.h"
#include "core/json_rpc/json_lines.h"
#include "core/json_rpc/json_rpc_messages.h"
#include "core/support/files.h"
#include "core/support/unicode_text.h"
#include "tamsu/platform/process.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace tamsu {

namespace {

constexpr std::size_t read_buffer_bytes = 8 * 1024;

// The request whose reply the relay waits for.
struct PendingRequest {
    Json id;
    bool lists_tools = false;
    std::optional<std::string> newly_opened_lease;
};

void report_child_noise(std::string_view line) {
    std::string text = "agent-browser MCP: ";
    text += line;
    text += '\n';
    std::fputs(text.c_str(), stderr);
}

class BrowserMcpRelay {
  public:
    BrowserMcpRelay(std::filesystem::path program, platform::ChildProcess child, ClientStreams streams)
        : m_program(std::move(program)), m_child(std::move(child)), m_streams(streams),
          m_client(UniqueFd(::dup(streams.input)), read_buffer_bytes, max_json_rpc_line_bytes),
          m_server(UniqueFd(::dup(m_child.stdout_pipe().get())), read_buffer_bytes, max_json_rpc_line_bytes) {
    }

    Result<void> run() {
        for (;;) {
            auto const line = m_client.next();
            if (line.kind == StreamLine::Kind::Fault)
                return Error("could not read MCP request: " + line.text);
            if (line.kind == StreamLine::Kind::End)
                return {};
            auto const trimmed = trim_white_space(line.text);
            if (trimmed.empty())
                continue;
            auto parsed = parse_json(trimmed, DuplicateKeys::KeepLast);
            if (!parsed)
                return Error("invalid MCP request JSON: " + parsed.error().text());
            TRY(relay(std::move(*parsed)));
        }
    }

    // The client is gone: agent-browser's MCP server has no one left to serve.
    void end_child() {
        m_child.stdin_pipe().reset();
        m_child.kill_group();
        (void)m_child.wait();
    }

  private:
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
        if (method == "tools/call") {
            auto screening = screen_tool_call(m_program, message);
            if (screening.local_reply)
                return write_json_line(m_streams.output, *screening.local_reply);
            pending.newly_opened_lease = std::move(screening.newly_opened_lease);
        }
        TRY(forward(message));
        // A message with an id but no method answers a request of the server: nothing will
        // answer it in turn, so waiting would stop the relay for good.
        if (!id || !method)
            return {};
        pending.id = std::move(*id);
        pending.lists_tools = method == "tools/list";
        return await_reply(message, pending);
    }

    Result<void> forward(Json const& message) {
        std::string line;
        try {
            line = to_compact_json(message);
        } catch (std::exception const& error) {
            return Error(std::string("could not encode MCP request: ") + error.what());
        }
        line += '\n';
        auto const written = write_all(m_child.stdin_pipe().get(), line);
        if (!written)
            return Error("could not forward MCP request: " + written.error().text());
        return {};
    }

    Result<void> await_reply(Json const& request, PendingRequest const& pending) {
        for (;;) {
            auto const line = m_server.next();
            if (line.kind == StreamLine::Kind::Fault)
                return Error("could not read MCP response: " + line.text);
            if (line.kind == StreamLine::Kind::End)
                return Error("agent-browser MCP exited unexpectedly");
            auto const trimmed = trim_white_space(line.text);
            auto parsed = parse_json(trimmed, DuplicateKeys::KeepLast);
            if (!parsed) {
                report_child_noise(trimmed);
                continue;
            }
            Json& message = *parsed;
            bool const is_reply = message.is_object() && message.contains("id") &&
                                  same_json_value(message.at("id"), pending.id);
            if (!is_reply) {
                TRY(write_json_line(m_streams.output, message));
                continue;
            }
            if (pending.lists_tools)
                rewrite_tool_catalogue(request, message);
            if (pending.newly_opened_lease && !opened_with_error(message)) {
                if (auto replacement =
                        isolate_new_browser_tabs(m_program, *pending.newly_opened_lease, pending.id))
                    return write_json_line(m_streams.output, *replacement);
            }
            return write_json_line(m_streams.output, message);
        }
    }

    static bool opened_with_error(Json const& reply) {
        if (!reply.contains("result") || !reply.at("result").is_object())
            return false;
        auto const& result = reply.at("result");
        return result.contains("isError") && result.at("isError").is_boolean() &&
               result.at("isError").get<bool>();
    }

    std::filesystem::path m_program;
    platform::ChildProcess m_child;
    ClientStreams m_streams;
    BoundedLineReader m_client;
    BoundedLineReader m_server;
};

} // namespace

Result<void> run_browser_mcp_proxy(std::vector<std::string> const& arguments, ClientStreams streams) {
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
    options.stderr_mode = platform::Stdio::Inherit;
    auto child = platform::spawn_process(options);
    if (!child)
        return Error("could not start agent-browser: " + child.error().text());
    if (!child->stdin_pipe())
        return Error("agent-browser stdin unavailable");
    if (!child->stdout_pipe())
        return Error("agent-browser stdout unavailable");

    BrowserMcpRelay relay(options.program, std::move(*child), streams);
    auto const outcome = relay.run();
    relay.end_child();
    return outcome;
}

} // namespace tamsu
