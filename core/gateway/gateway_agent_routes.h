#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tamsu {

// What the pass-through keeps from the agent server. Everything else passes, so that any of its
// clients (the web client, its own command-line and full-screen clients, its SDK) works through
// the gateway. The path is the decoded, normalised one the agent server will route on.

struct AgentRouteRefusal {
    std::uint16_t status;
    std::string_view message;
};

// The stored credentials and the provider and model configuration stay on the desktop (a GET of
// the configuration passes, and a change of the model alone); what changes credentials or
// integrations is refused to every token; a read-only token gets no write and no route that starts
// or reaches a shell or a terminal.
std::optional<AgentRouteRefusal> agent_route_refusal(std::string_view method, std::string_view path,
                                                     std::string_view body, bool read_only);

// Paths whose answers carry configuration, and so are redacted: the configuration and provider
// paths, and the agents, commands and MCP servers.
bool is_configuration_answer_path(std::string_view path);

} // namespace tamsu
