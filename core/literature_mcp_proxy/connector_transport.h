#pragma once

#include "core/literature_mcp_proxy/router_events.h"
#include "core/support/json.h"
#include "core/support/result.h"
#include "core/support/unique_fd.h"

#include <chrono>
#include <deque>
#include <vector>

namespace tamsu {

// Client requests that may wait while one request to the connector is pending.
inline constexpr std::size_t max_deferred_requests = 32;
// A connector that keeps handing out cursors is cut off after this many tools/list pages.
inline constexpr int max_catalog_pages = 64;

// The router's two peers and what the main loop shares with the transport while it waits for
// the connector.
struct ConnectorLink {
    UniqueFd connector_input; // non-blocking, so that a connector that stops reading cannot stall us
    int client_output = -1;
    RouterChannel::Receiver events;
    std::deque<Json> deferred_requests;
    bool catalog_stale = false;
    bool stop_after_reply = false;
    std::chrono::milliseconds write_limit{30'000};
    std::chrono::milliseconds catalog_page_limit{30'000};
};

Result<void> write_connector_message(ConnectorLink& link, Json const& message);
Result<void> write_client_message(ConnectorLink& link, Json const& message);

// Writes `request` to the connector and waits, until `time_limit` after the write, for the answer
// with the same id. Meanwhile the rest of the conversation flows (notifications both ways, the
// connector's own requests to the client) and client requests are deferred. `client_request_id` is
// the id of the client request on whose behalf this is sent, which the client may cancel.
Result<Json> send_connector_request(ConnectorLink& link, Json const& request, Json const& client_request_id,
                                    std::chrono::milliseconds time_limit);

// Every page of the connector's tools/list, the tools in the connector's order.
Result<std::vector<Json>> fetch_connector_catalog(ConnectorLink& link, Json const& client_request_id);

} // namespace tamsu
