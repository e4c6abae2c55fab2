/*
 * Sits between one MCP client and one connector process. Two detached threads turn each peer's
 * lines into events, and one loop takes them in turn, so the router's state needs no lock.
 * Requests for tools/list and tools/call are answered from a cached copy of the connector's
 * catalog, with call_tool reaching the connector; other requests are forwarded under the client's
 * id. Requests deferred during such a wait are served before new events. An error that reaches the
 * loop ends it, the connector is killed, and the exit code is 1.
 */
#include "core/literature_mcp_proxy/mcp_router.h"

#include "core/json_rpc/json_lines.h"
#include "core/json_rpc/json_rpc_messages.h"
#include "core/literature_mcp_proxy/connector_transport.h"
#include "core/literature_mcp_proxy/router_calls.h"
#include "core/literature_mcp_proxy/router_search.h"
#include "core/support/utf8.h"
#include "tamsu/platform/process.h"

#include <fcntl.h>
#include <optional>
#include <thread>
#include <unistd.h>
#include <variant>

namespace tamsu {

namespace {

struct RouterState {
    std::string router_name;
    ConnectorLink link;
    // Empty until a request first needs it, and again once the connector has reported a changed
    // tool list.
    std::optional<std::vector<Json>> connector_catalog;
    RouterTimeouts timeouts;
};

struct ConnectorCommand {
    std::string router_name = "paper-search";
    std::vector<std::string> program_and_arguments;
};

// With "--mcp-router" and {"papers", "node", "server.js"} the router is named "papers" and runs
// node with server.js. Under another flag the whole list is the command and the default name
// stays. The name ends up in JSON replies, hence the decoding.
ConnectorCommand connector_command(std::string_view flag, std::vector<std::string> arguments) {
    ConnectorCommand command;
    if (flag == "--mcp-router" && !arguments.empty()) {
        command.router_name = decode_utf8_lossy(arguments.front());
        arguments.erase(arguments.begin());
    }
    command.program_and_arguments = std::move(arguments);
    return command;
}

// The client is not offered the connector's resources. Removing the member moves the last one
// into its place, which is the order clients of the router have always seen.
void drop_resources_capability(Json& response) {
    Json* result = object_at(response, "result");
    Json* capabilities = result ? object_at(*result, "capabilities") : nullptr;
    if (!capabilities || !capabilities->is_object() || !capabilities->contains("resources"))
        return;
    std::vector<std::pair<std::string, Json>> members;
    // The values are moved out of the old object, which is replaced as a whole below.
    for (auto& [key, value] : capabilities->items())
        members.emplace_back(key, std::move(value));
    for (std::size_t index = 0; index < members.size(); ++index) {
        if (members[index].first == "resources") {
            // The order prompts, resources, tools, logging becomes prompts, logging, tools. If
            // resources is already last, the pop alone removes it.
            members[index] = std::move(members.back());
            members.pop_back();
            break;
        }
    }
    Json rebuilt = Json::object();
    for (auto& [key, value] : members)
        rebuilt[key] = std::move(value);
    *capabilities = std::move(rebuilt);
}

// Fetches the catalog on first need. A failed fetch leaves the cache empty, and its error travels
// up and ends the router.
Result<void> ensure_catalog(RouterState& state, Json const& id) {
    if (!state.connector_catalog)
        state.connector_catalog = TRY(fetch_connector_catalog(state.link, id));
    return {};
}

// Connectors drop a request that names no method without answering it, and its wait would end the
// router: the client hears at once instead.
Json invalid_request_reply(Json const& id) {
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    reply["error"] =
        Json::object({{"code", -32600}, {"message", "invalid request: the method is not a string"}});
    return reply;
}

// Writes one reply for the request, which must have an id: the member is dereferenced unchecked. A
// failed forward or catalog fetch returns an error instead of a reply, whereas a failed call_tool
// comes back as an error result and the router carries on.
Result<void> handle_client_request(RouterState& state, Json const& request) {
    // The mark is cleared before any fetch below, so one set while that fetch waits survives until
    // the next request.
    if (state.link.catalog_stale) {
        state.connector_catalog.reset();
        state.link.catalog_stale = false;
    }
    Json const& id = *member_at(request, "id");
    std::optional<std::string_view> const method = message_method(request);
    Json reply;
    if (!method) {
        reply = invalid_request_reply(id);
    } else if (method == "tools/list") {
        TRY(ensure_catalog(state, id));
        reply = Json::object();
        reply["jsonrpc"] = "2.0";
        reply["id"] = id;
        reply["result"] =
            Json::object({{"tools", router_tool_catalog(state.router_name, *state.connector_catalog)}});
    } else if (method == "tools/call") {
        TRY(ensure_catalog(state, id));
        Json const* params = member_at(request, "params");
        Json const* name = params ? member_at(*params, "name") : nullptr;
        // The connector's own tool names are not accepted here; its tools are reached through
        // call_tool with an id that carries the router's name.
        if (name && name->is_string() && *name == "search_tools")
            reply = answer_search_tools(id, request, state.router_name, *state.connector_catalog);
        else if (name && name->is_string() && *name == "call_tool")
            reply = answer_call_tool(id, request, state.router_name, *state.connector_catalog, state.link,
                                     state.timeouts.tool_call);
        else
            reply = router_error_result(id, "unknown router tool");
    } else {
        reply = TRY(send_connector_request(state.link, request, id, state.timeouts.forwarded_request));
        if (method == "initialize")
            drop_resources_capability(reply);
    }
    TRY(write_client_message(state.link, reply));
    return {};
}

// Finished is the orderly end that gives exit code 0; failures travel as the error of the Result.
enum class Turn { Continue, Finished };

Result<Turn> handle_event(RouterState& state, RouterChannel::Received received) {
    if (std::holds_alternative<RouterChannel::Disconnected>(received))
        return Turn::Finished;
    RouterEvent event = std::move(std::get<RouterEvent>(received));
    switch (event.kind) {
    // The client going away is a normal end, while the connector going away first is an error,
    // since nobody is left to serve the client.
    case RouterEvent::Kind::ClientClosed:
        return Turn::Finished;
    case RouterEvent::Kind::ClientError:
    case RouterEvent::Kind::ConnectorError:
        return Error(std::move(event.text));
    case RouterEvent::Kind::ConnectorClosed:
        return Error("MCP connector exited unexpectedly");
    case RouterEvent::Kind::ConnectorMessage:
        // The notice just marks the cache; the fetch waits for a request that needs the catalog.
        // The client still gets the notice, so it knows to list the tools again.
        if (message_method(event.message) == "notifications/tools/list_changed")
            state.link.catalog_stale = true;
        TRY(write_client_message(state.link, event.message));
        return Turn::Continue;
    case RouterEvent::Kind::ClientMessage:
        // What is not a request, such as a notification or the client's answer to a request of the
        // connector, passes straight through without waiting for a reply.
        if (is_json_rpc_request(event.message)) {
            TRY(handle_client_request(state, event.message));
            // Looked at after the reply has been written, so the client gets its last answer
            // before the loop ends.
            return state.link.stop_after_reply ? Turn::Finished : Turn::Continue;
        }
        TRY(write_connector_message(state.link, event.message));
        return Turn::Continue;
    }
    return Turn::Continue;
}

Result<void> run_main_loop(RouterState& state) {
    for (;;) {
        Result<Turn> turn = Turn::Continue;
        // Deferred requests arrived before whatever is still in the channel, so they go first,
        // oldest at the front.
        if (!state.link.deferred_requests.empty()) {
            // Taken off the queue before it is handled, because handling may wait on the connector
            // and append further requests to the same queue.
            Json request = std::move(state.link.deferred_requests.front());
            state.link.deferred_requests.pop_front();
            TRY(handle_client_request(state, request));
            turn = state.link.stop_after_reply ? Turn::Finished : Turn::Continue;
        } else {
            turn = handle_event(state, state.link.events.receive());
        }
        if (!turn)
            return Error(std::move(turn).error());
        if (*turn == Turn::Finished)
            return {};
    }
}

// The first entry is the program, the rest its arguments. Both pipes are checked here because the
// caller moves them out without looking.
Result<platform::ChildProcess> start_connector(std::vector<std::string> const& program_and_arguments) {
    if (program_and_arguments.empty())
        return Error("missing MCP executable");
    platform::ProcessOptions options;
    options.program = program_and_arguments.front();
    options.arguments.assign(program_and_arguments.begin() + 1, program_and_arguments.end());
    options.stdin_mode = platform::Stdio::Pipe;
    options.stdout_mode = platform::Stdio::Pipe;
    // The connector's diagnostics are its own business; nothing reads them.
    options.stderr_mode = platform::Stdio::Null;
    options.lifetime = platform::ChildLifetime::EndsWithApplication;
    auto child = platform::spawn_process(options);
    if (!child)
        return child.error().with_prefix("could not start MCP connector: ");
    if (!child->stdin_pipe())
        return Error("MCP connector stdin unavailable");
    if (!child->stdout_pipe())
        return Error("MCP connector stdout unavailable");
    return std::move(*child);
}

void report(int diagnostics, std::string const& router_name, std::string const& text) {
    std::string const line = "MCP router (" + router_name + "): " + text + "\n";
    std::size_t written = 0;
    // A write may take just part of the line, so the rest is tried again. On failure the report is
    // dropped, as there is nowhere else to send it.
    while (written < line.size()) {
        ssize_t const count = ::write(diagnostics, line.data() + written, line.size() - written);
        if (count <= 0)
            return;
        written += static_cast<std::size_t>(count);
    }
}

// The wait comes after the kill and has a limit, 5 seconds by default. Its outcome is ignored: the
// exit code depends on how the loop ended.
void end_connector(platform::ChildProcess& connector, RouterState& state) {
    connector.kill_group();
    state.link.connector_input.reset();
    (void)connector.wait_for(state.timeouts.connector_exit);
}

} // namespace

int run_mcp_router_on(std::string_view flag, std::vector<std::string> arguments, RouterStreams streams,
                      RouterTimeouts const& timeouts) {
    ConnectorCommand command = connector_command(flag, std::move(arguments));
    auto started = start_connector(command.program_and_arguments);
    if (!started) {
        report(streams.diagnostics, command.router_name, started.error().text());
        return 1;
    }
    platform::ChildProcess connector = std::move(*started);

    auto [sender, receiver] = RouterChannel::make(router_channel_capacity, router_channel_byte_capacity);
    ConnectorLink link{.connector_input = std::move(connector.stdin_pipe()),
                       .client_output = streams.client_output,
                       .events = std::move(receiver),
                       .deferred_requests = {},
                       .catalog_stale = false,
                       .stop_after_reply = false,
                       .write_limit = timeouts.connector_write,
                       .catalog_page_limit = timeouts.forwarded_request};
    RouterState state{command.router_name, std::move(link), std::nullopt, timeouts};
    // Set before the loop makes its first write. The existing flags are read first so that they
    // are kept.
    int const flags = ::fcntl(state.link.connector_input.get(), F_GETFL);
    (void)::fcntl(state.link.connector_input.get(), F_SETFL, flags | O_NONBLOCK);

    // Never joined: a reader may sit in a read of a peer that never ends; the process exits past it.
    std::thread(read_client_requests, std::move(streams.client_input), sender).detach();
    // The last sender is moved, not copied, so the readers alone hold senders and the channel can
    // tell when both have gone.
    std::thread(read_connector_output, std::move(connector.stdout_pipe()), std::move(sender)).detach();

    Result<void> const ended = run_main_loop(state);
    end_connector(connector, state);
    state.link.deferred_requests.clear();
    if (ended)
        return 0;
    report(streams.diagnostics, state.router_name, ended.error().text());
    return 1;
}

} // namespace tamsu
