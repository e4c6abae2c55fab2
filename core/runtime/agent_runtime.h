#pragma once

#include "core/environment/agent_runtime_slot.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

struct AppEnv;

std::optional<std::string> runtime_base_url(AppEnv& env);
// The last launch attempt's time, 0 before any.
Result<std::uint64_t> runtime_started_at_ms(AppEnv& env);
// {exits, message} once a failure was recorded.
std::optional<Json> runtime_failure_state(AppEnv& env);
// The agent server's password: 32 hex digits, made on first use and kept for the life of the
// process, never written to disk.
std::string runtime_password_value();
// Base64 of "opencode:" and the secret: the basic credential of user "opencode".
std::string runtime_basic_credential(std::string_view secret);

} // namespace tamsu
