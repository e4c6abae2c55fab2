/*
 * Carries JSON-RPC messages between an MCP client and a connector while one request waits for its
 * answer. send_connector_request writes the request and then works through the link's event
 * channel until the matching reply comes, passing other traffic on and holding back new client
 * requests. fetch_connector_catalog calls it once for each page of the tool list. What the caller
 * must act on afterwards stays in the ConnectorLink: the deferred requests, whether the catalog is
 * stale, and whether to stop after the reply.
 */
#include "core/literature_mcp_proxy/connector_transport.h"

#include "core/json_rpc/json_lines.h"
#include "core/json_rpc/json_rpc_messages.h"

#include <string>
#include <variant>

namespace tamsu {

// The limit keeps a connector that has stopped reading its input from blocking the proxy for good.
Result<void> write_connector_message(ConnectorLink& link, Json const& message) {
    return write_json_line(link.connector_input.get(), message,
                           std::chrono::steady_clock::now() + link.write_limit);
}

Result<void> write_client_message(ConnectorLink& link, Json const& message) {
    return write_json_line(link.client_output, message);
}

namespace {

bool is_list_changed(Json const& message) {
    return message_method(message) == "notifications/tools/list_changed";
}

// Compares with the id the client gave its own call, as the client knows no other. A notification
// without params or requestId cancels nothing.
bool cancels(Json const& message, Json const& client_request_id) {
    if (message_method(message) != "notifications/cancelled")
        return false;
    Json const* params = member_at(message, "params");
    Json const* cancelled = params ? member_at(*params, "requestId") : nullptr;
    return cancelled && same_json_value(*cancelled, client_request_id);
}

// The answer to a request that found the queue full: that request fails, the others wait on.
Json queue_full_reply(Json const& id) {
    // The id is echoed so that the client can match the failure to its request; -32000 lies in the
    // range JSON-RPC leaves to servers for their own errors.
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    reply["error"] = Json::object({{"code", -32000}, {"message", "too many queued MCP requests"}});
    return reply;
}

// Sets the flag and builds the error in one step, so a return that ends the session cannot forget
// the flag.
Error stop_with(ConnectorLink& link, std::string text) {
    link.stop_after_reply = true;
    return Error(std::move(text));
}

} // namespace

// The two ids can differ. While a catalog page is fetched for client call 7, the reply is matched
// against "vyd-router-list-0" and a cancellation against 7.
Result<Json> send_connector_request(ConnectorLink& link, Json const& request, Json const& client_request_id,
                                    std::chrono::milliseconds time_limit) {
    TRY(write_connector_message(link, request));
    Json const* id = member_at(request, "id");
    if (!id)
        return Error("MCP request has no id");
    // One deadline covers the whole wait, and other messages do not extend it: with a limit of 30
    // s, a notification handled after 29 s leaves 1 s for the reply.
    auto const deadline = std::chrono::steady_clock::now() + time_limit;
    for (;;) {
        auto received = link.events.receive_until(deadline);
        if (std::holds_alternative<RouterChannel::TimedOut>(received))
            return stop_with(link, "MCP connector timed out");
        if (std::holds_alternative<RouterChannel::Disconnected>(received))
            return stop_with(link, "MCP transport closed");
        RouterEvent event = std::move(std::get<RouterEvent>(received));
        switch (event.kind) {
        case RouterEvent::Kind::ClientMessage:
            // Only requests are held back. Notifications and the client's answers go straight
            // through, because the connector may need such an answer before it can finish its
            // reply.
            if (is_json_rpc_request(event.message)) {
                if (link.deferred_requests.size() >= max_deferred_requests)
                    TRY(write_client_message(link, queue_full_reply(*member_at(event.message, "id"))));
                else
                    link.deferred_requests.push_back(std::move(event.message));
                break;
            }
            // Passed on before the check for a cancellation, so the connector hears of it as well.
            TRY(write_connector_message(link, event.message));
            if (cancels(event.message, client_request_id))
                return stop_with(link, "tool call cancelled");
            break;
        case RouterEvent::Kind::ClientClosed:
            return stop_with(link, "MCP client disconnected");
        case RouterEvent::Kind::ClientError:
        case RouterEvent::Kind::ConnectorError:
            return stop_with(link, std::move(event.text));
        case RouterEvent::Kind::ConnectorClosed:
            return stop_with(link, "MCP connector exited unexpectedly");
        case RouterEvent::Kind::ConnectorMessage: {
            Json const* answer_id = member_at(event.message, "id");
            // The reply goes to the caller and not to the client, so the caller decides what the
            // client sees of it.
            if (answer_id && same_json_value(*answer_id, *id))
                return std::move(event.message);
            // Only marks the catalog for a later fetch; the notification still reaches the client
            // below.
            if (is_list_changed(event.message))
                link.catalog_stale = true;
            TRY(write_client_message(link, event.message));
            break;
        }
        }
    }
}

Result<std::vector<Json>> fetch_connector_catalog(ConnectorLink& link, Json const& client_request_id) {
    std::vector<Json> catalog;
    std::optional<std::string> cursor;
    for (int page = 0; page < max_catalog_pages; ++page) {
        Json request = Json::object();
        request["jsonrpc"] = "2.0";
        // Each page has its own id, so a late answer to page 0 cannot be taken for that of page 1.
        request["id"] = "vyd-router-list-" + std::to_string(page);
        request["method"] = "tools/list";
        request["params"] = Json::object();
        if (cursor)
            request["params"]["cursor"] = *cursor;
        // The time limit is for one page, so a catalog of three pages may take up to three times
        // as long.
        Json const response =
            TRY(send_connector_request(link, request, client_request_id, link.catalog_page_limit));
        Json const* result = member_at(response, "result");
        Json const* tools = result ? member_at(*result, "tools") : nullptr;
        // An error reply has no result and ends here too, and the pages gathered so far are
        // dropped.
        if (!tools || !tools->is_array())
            return Error("MCP connector returned no tool catalog");
        catalog.insert(catalog.end(), tools->begin(), tools->end());
        Json const* next_cursor = member_at(*result, "nextCursor");
        // A cursor that is missing, null or not a string marks the last page.
        if (!next_cursor || !next_cursor->is_string())
            return catalog;
        cursor = next_cursor->get<std::string>();
    }
    // Bounds a connector that hands out cursors without end: with a maximum of 3, pages 0 to 2 are
    // read, and a cursor on page 2 leads here instead of to a partial catalog.
    return Error("MCP connector tool catalog has too many pages");
}

} // namespace tamsu
