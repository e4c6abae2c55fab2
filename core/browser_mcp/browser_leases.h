#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// What is said to the agent when a call comes without the lease the browser-guard plugin adds.
extern char const* const lease_refusal_text;

// A lease names one conversation's agent-browser session: "vyd-" and then ASCII letters, digits,
// "-" or "_", 4 to 128 bytes in all.
bool is_valid_lease(std::string_view text);

// Whether agent-browser lists a session named by the lease.
Result<bool> lease_has_browser(std::filesystem::path const& program, std::string_view lease);

// What becomes of one "tools/call": answered here, or forwarded (with the lease of a browser the
// call is about to open, whose tabs are then isolated).
struct CallScreening {
    std::optional<Json> local_reply;
    std::optional<std::string> newly_opened_lease;
};

// Strips the arguments the agent may not set and decides the call by the conversation's lease.
CallScreening screen_tool_call(std::filesystem::path const& program, Json& request);

// After a call opened the lease's browser: closes every tab but the target one. A replacement
// reply (the browser closed) when that fails.
std::optional<Json> isolate_new_browser_tabs(std::filesystem::path const& program, std::string_view lease,
                                             Json const& request_id);

} // namespace tamsu
