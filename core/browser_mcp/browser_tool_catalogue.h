#pragma once

#include "core/support/json.h"

#include <array>
#include <string_view>

namespace tamsu {

// What the agent may pass to agent-browser's tools: hidden here from the catalogue and stripped
// from the calls (all but `session`, which carries the conversation's lease).
inline constexpr std::array<std::string_view, 11> removed_schema_properties{
    "allowedDomains",   "session",        "namespace", "restore", "restoreSave", "restoreCheckUrl",
    "restoreCheckText", "restoreCheckFn", "extraArgs", "headed",  "webgpu"};

inline constexpr std::string_view close_tool_name = "agent_browser_close";
inline constexpr std::string_view open_tool_name = "agent_browser_open";
inline constexpr std::string_view inventory_tool_name = "agent_browser_inventory";

// Removes the member `name` when present; the object's last member takes its place, the others
// keep their order. True when something was removed.
bool remove_member_last_takes_place(Json& object, std::string_view name);

// Removes the tools whose string name is one of the hidden ones.
void drop_hidden_tools(Json& tools);

// Removes the removed schema properties (and "all" for the close tool) from a required list.
void drop_removed_required(Json& required, std::string_view tool_name);

// Rewrites the child's reply to `request` ("tools/list") into the catalogue the agent sees.
void rewrite_tool_catalogue(Json const& request, Json& reply);

} // namespace tamsu
