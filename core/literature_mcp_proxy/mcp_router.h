#pragma once

#include "core/support/unique_fd.h"

#include <chrono>
#include <string>
#include <vector>

namespace tamsu {

// How long the router waits on its connector.
struct RouterTimeouts {
    std::chrono::milliseconds forwarded_request{30'000}; // a passed-through request and each tools/list page
    std::chrono::milliseconds tool_call{60'000};         // each request made for call_tool
    std::chrono::milliseconds connector_write{30'000};   // room in the connector's input pipe
    std::chrono::milliseconds connector_exit{5'000};     // the connector's end after it was killed
};

// Where the router talks to its client and reports its end.
struct RouterStreams {
    UniqueFd client_input;
    int client_output = -1;
    int diagnostics = -1;
};

// Runs the router with a connector started from `arguments` (after the flag) until the client or
// the connector goes away; the exit code, 0 or 1.
int run_mcp_router_on(std::string_view flag, std::vector<std::string> arguments, RouterStreams streams,
                      RouterTimeouts const& timeouts);

} // namespace tamsu
