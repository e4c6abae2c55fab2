#pragma once

#include "core/support/json.h"

#include <optional>
#include <string_view>

namespace tamsu {

// The message's "method" when it is a string.
std::optional<std::string_view> message_method(Json const& message);

// A request expects an answer: it has both a "method" and an "id", whatever their values.
bool is_json_rpc_request(Json const& message);

// Equality of JSON-RPC ids: same JSON type and same value, so that 1, 1.0 and "1" are three
// different ids (the library's own == holds 1 equal to 1.0). Object members compare by name.
bool same_json_value(Json const& left, Json const& right);

} // namespace tamsu
