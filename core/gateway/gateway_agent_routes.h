#pragma once

#include <string_view>

namespace tamsu {

// The agent server's routes that the web client calls, by method and path; the pass-through lets
// no other request reach the agent server. The path is the decoded, normalised one the agent
// server will route on.
bool is_web_client_agent_route(std::string_view method, std::string_view path);

} // namespace tamsu
