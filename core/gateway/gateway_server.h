#pragma once

#include "core/gateway/gateway_state.h"
#include "core/support/unique_fd.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace tamsu {

// The gateway's HTTP/1.1 server: one accept thread, a thread per connection at a time (kept
// between connections), one request per connection. Every client is a stranger: the head, the body, the time
// they take and the number of connections at once are bounded, no body is taken before its sender is known,
// and only a known sender takes one of the few slots for users.

// Accepts until the context's stop flag is set, then closes the listener and returns.
void gateway_accept_loop(UniqueFd listener, std::shared_ptr<GatewayContext> context);

// Reads, routes and answers the one request of an accepted connection, then gives back its place
// (`connection`, from the context's admission) and closes it.
void handle_gateway_connection(UniqueFd socket, std::shared_ptr<GatewayContext> const& context,
                               std::uint64_t connection);

// The web client's files: "/assets/..." or a name with a known extension.
bool is_web_asset_path(std::string_view path);

} // namespace tamsu
