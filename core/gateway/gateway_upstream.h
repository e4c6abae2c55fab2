#pragma once

#include "core/gateway/gateway_state.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tamsu {

// The gateway's way to the agent server: every request goes to its loopback address with its own
// credentials (user "opencode" and the runtime password), so a browser only ever holds the
// gateway token.

struct UpstreamResponse {
    std::uint16_t status = 0;
    // Absent when the agent server sent none.
    std::optional<std::string> content_type;
    std::string body;
};

// At most one query pair, whose value is percent-encoded.
using QueryPair = std::optional<std::pair<std::string, std::string>>;

std::string upstream_request_path(std::string_view path, QueryPair const& pair);

// Errors: "runtime not started", or the HTTP client's text.
Result<UpstreamResponse> upstream_get(AppEnv& env, std::string_view path,
                                      QueryPair const& pair = std::nullopt);
Result<UpstreamResponse> upstream_post_json(AppEnv& env, std::string_view path, QueryPair const& pair,
                                            std::string body);
Result<UpstreamResponse> upstream_delete(AppEnv& env, std::string_view path);

// Writes the agent server's reply, or 502 "upstream: ..." for an error; true for a 2xx status.
bool relay_upstream_reply(int socket, Result<UpstreamResponse> const& outcome);

// A path as the agent server will read it: escapes decoded and repeated "/" collapsed, then
// written again with escapes where needed. None for a path holding a "." or ".." segment.
struct NormalisedPath {
    // What the route checks look at.
    std::string decoded;
    // What is forwarded.
    std::string encoded;
};
std::optional<NormalisedPath> normalise_forward_path(std::string_view raw_path);

bool is_model_only_config_patch(std::string_view body);
std::string active_workspace_text(AppEnv const& env);
std::optional<std::string> body_string_field(std::string_view body, std::string_view name);

} // namespace tamsu
