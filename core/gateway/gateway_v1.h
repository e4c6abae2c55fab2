#pragma once

#include "core/gateway/gateway_state.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The gateway's own API under /v1, for requests that passed the token and the read-only rule.
void route_gateway_v1(int socket, GatewayRequest const& request, GatewayContext& context,
                      std::string_view subpath);

// The folder a new session is to work in: inside the base folder or a project's folder.
Result<std::string> check_session_dir(AppEnv const& env, std::string_view text);

// {"providerID", "modelID"} for "provider/model".
std::optional<Json> parse_model_ref(std::string_view text);

// Whether the agent works on a session now, read from its last message in `directory`, the folder the
// server serves the session in.
void session_status(int socket, AppEnv& env, std::string_view session_id, std::string const& directory);

// A version number as the query gives it: decimal, one optional "+", at most 2^32 - 1.
std::optional<std::uint32_t> parse_version_param(std::optional<std::string> const& text);

} // namespace tamsu
