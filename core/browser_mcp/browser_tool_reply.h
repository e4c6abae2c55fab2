#pragma once

#include "core/support/json.h"

namespace tamsu {

enum class ToolOutcome { Success, Failure };

// A tool result that the proxy answers itself: the value pretty-printed as the one text item.
Json make_tool_reply(Json id, Json const& value, ToolOutcome outcome);

// The same, with the id of `request` (null when it has none).
Json reply_to_call(Json const& request, Json const& value, ToolOutcome outcome);

// {"error": text}
Json tool_error_value(std::string text);

} // namespace tamsu
