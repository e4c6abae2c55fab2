#pragma once

#include "core/gateway/gateway_state.h"

#include <string>

namespace tamsu {

// The pass-through of an authenticated request that no other route took: only the routes the web
// client uses reach the agent server, and its answer is streamed back as it arrives. The relay
// ends when the client goes away, the gateway stops, its token changes or, unless the answer is
// an event stream, the answer's time limit passes.
void forward_to_agent_server(int socket, GatewayRequest const& request, GatewayContext& context);

// Relays the agent server's event stream for one folder until either side ends, the gateway stops
// or its token changes.
void serve_gateway_events(int socket, GatewayContext& context, std::string const& directory);

} // namespace tamsu
