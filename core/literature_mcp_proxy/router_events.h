#pragma once

#include "core/json_rpc/bounded_channel.h"
#include "core/support/json.h"
#include "core/support/unique_fd.h"

#include <cstddef>
#include <string>

namespace tamsu {

// What the router's two reader threads tell its main loop.
struct RouterEvent {
    enum class Kind {
        ClientMessage,
        ClientClosed,
        ClientError,
        ConnectorMessage,
        ConnectorClosed,
        ConnectorError
    };
    Kind kind;
    Json message;     // the two message kinds
    std::string text; // the two error kinds

    static RouterEvent client_message(Json value) { return {Kind::ClientMessage, std::move(value), {}}; }
    static RouterEvent connector_message(Json value) {
        return {Kind::ConnectorMessage, std::move(value), {}};
    }
    static RouterEvent of_kind(Kind kind, std::string text = {}) { return {kind, nullptr, std::move(text)}; }
};

using RouterChannel = BoundedChannel<RouterEvent>;

// Room of the event channel: a reader that outpaces the loop waits at its pipe. The bytes are
// those of the lines read; their parsed form takes several times as much.
inline constexpr std::size_t router_channel_capacity = 32;
inline constexpr std::size_t router_channel_byte_capacity = 16u << 20;

// Body of the client reader thread: turns the client's lines into events until its input ends
// or the loop has gone. Blank lines are skipped; a line that is not JSON is an error event.
void read_client_requests(UniqueFd client_input, RouterChannel::Sender events);

// Body of the connector reader thread. Lines that are not JSON (a connector's log output) are
// dropped: the connector is a third-party program and may print anything.
void read_connector_output(UniqueFd connector_output, RouterChannel::Sender events);

} // namespace tamsu
