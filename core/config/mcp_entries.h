#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Whether the browser entry was written by an earlier version: it lacks the application's
// agent-browser namespace. False for an unreadable text, without a message.
bool browser_entry_needs_namespace(std::string_view text);

// Renames the browser entry of earlier versions, completes its environment and denies the old
// browser skill; the new text, or nothing.
std::optional<std::string> migrate_browser_server(std::string_view text);

// Points the browser entry's command at the application's browser mode, keeping its tool set.
std::optional<std::string> set_browser_server(std::string_view text, std::string_view executable,
                                              std::string_view agent_browser);

// Wraps the commands of the wanted local MCP servers in the router and unwraps the others.
std::optional<std::string> set_router_servers(std::string_view text, std::string_view executable,
                                              std::vector<std::string> const& names);

} // namespace tamsu
