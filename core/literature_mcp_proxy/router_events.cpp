/*
 * Feeds the router's main loop from two blocking readers, one thread per peer. Each reads a
 * bounded line, parses it and sends it as an event, and stops at the end of its input or when a
 * send fails because the loop has gone. They differ in strictness: bad JSON from the client
 * becomes an error event, which ends the router, while bad JSON from the connector is skipped.
 */
#include "core/literature_mcp_proxy/router_events.h"

#include "core/json_rpc/json_lines.h"
#include "core/support/unicode_text.h"

namespace tamsu {

namespace {

constexpr std::size_t connector_buffer_bytes = 8192;
constexpr std::size_t client_buffer_bytes = 64 * 1024;

} // namespace

void read_client_requests(UniqueFd client_input, RouterChannel::Sender events) {
    BoundedLineReader reader(std::move(client_input), client_buffer_bytes, max_json_rpc_line_bytes);
    for (;;) {
        StreamLine line = reader.next();
        // Measured on the raw line, which is what the channel's byte limit counts.
        std::size_t const bytes = line.text.size();
        RouterEvent event = RouterEvent::of_kind(RouterEvent::Kind::ClientClosed);
        switch (line.kind) {
        case StreamLine::Kind::End:
            reader.close();
            (void)events.send(std::move(event));
            return;
        case StreamLine::Kind::Fault:
            // The reader does not stop itself after a fault; the loop ends on this event, and a
            // later send then fails.
            event = RouterEvent::of_kind(RouterEvent::Kind::ClientError,
                                         "could not read MCP request: " + line.text);
            break;
        case StreamLine::Kind::Waiting: // only on a non-blocking descriptor
            continue;
        case StreamLine::Kind::Line: {
            if (trim_white_space(line.text).empty())
                continue;
            // A repeated key is no error: {"id": 1, "id": 2} is read with id 2.
            auto parsed = parse_json(line.text, DuplicateKeys::KeepLast);
            event = parsed ? RouterEvent::client_message(std::move(*parsed))
                           : RouterEvent::of_kind(RouterEvent::Kind::ClientError,
                                                  "invalid MCP request JSON: " + parsed.error().text());
            break;
        }
        }
        if (!events.send(std::move(event), bytes))
            return;
    }
}

void read_connector_output(UniqueFd connector_output, RouterChannel::Sender events) {
    BoundedLineReader reader(std::move(connector_output), connector_buffer_bytes, max_json_rpc_line_bytes);
    for (;;) {
        StreamLine line = reader.next();
        std::size_t const bytes = line.text.size();
        RouterEvent event = RouterEvent::of_kind(RouterEvent::Kind::ConnectorClosed);
        switch (line.kind) {
        case StreamLine::Kind::End:
            reader.close();
            (void)events.send(std::move(event));
            return;
        case StreamLine::Kind::Fault:
            event = RouterEvent::of_kind(RouterEvent::Kind::ConnectorError,
                                         "could not read MCP connector: " + line.text);
            break;
        case StreamLine::Kind::Waiting: // only on a non-blocking descriptor
            continue;
        case StreamLine::Kind::Line: {
            auto parsed = parse_json(line.text, DuplicateKeys::KeepLast);
            // Blank lines fail to parse too, so they need no test of their own here.
            if (!parsed)
                continue;
            event = RouterEvent::connector_message(std::move(*parsed));
            break;
        }
        }
        if (!events.send(std::move(event), bytes))
            return;
    }
}

} // namespace tamsu
