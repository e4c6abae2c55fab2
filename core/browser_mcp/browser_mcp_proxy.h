#pragma once

#include "core/support/result.h"

#include <chrono>
#include <string>
#include <vector>

namespace tamsu {

// The standard streams the proxy speaks MCP on with its client, the agent.
struct ClientStreams {
    int input = 0;
    int output = 1;
};

// How long a request forwarded to agent-browser waits for its reply before it fails.
inline constexpr std::chrono::milliseconds browser_call_deadline{std::chrono::minutes(5)};

// Relays MCP between the client and agent-browser's MCP server, started from `arguments` (the
// program, then its arguments). Ends without error when the client closes its input; on any
// error agent-browser is ended first.
Result<void> run_browser_mcp_proxy(std::vector<std::string> const& arguments, ClientStreams streams = {},
                                   std::chrono::milliseconds call_deadline = browser_call_deadline);

} // namespace tamsu
