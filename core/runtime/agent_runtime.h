#pragma once

#include "core/support/breakable_lock.h"
#include "core/support/json.h"
#include "core/support/result.h"
#include "tamsu/platform/process.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace tamsu {

struct AppEnv;

// What the application knows of the one agent server it supervises.
struct AgentRuntimeRecord {
    // Milliseconds since the epoch at the last launch attempt, successful or not.
    std::optional<std::uint64_t> started_at;
    // Present exactly while a launched server is considered running, like `base_url`.
    std::optional<platform::ChildProcess> child;
    std::optional<std::string> base_url;
    // Written only when a server's end is handled; a later failure replaces it.
    std::optional<std::string> failure;
    // Counts launch attempts, so that the end of a replaced server is recognised as stale.
    std::uint64_t generation = 0;
    std::uint64_t exits = 0;
    // Kept across launches so the front end finds the server where it was.
    std::optional<std::uint16_t> cached_port;
};

// The agent runtime's slot in the shared environment. Code that needs both locks takes `record`
// first.
struct AgentRuntime {
    BreakableLock<AgentRuntimeRecord> record;
    // The last lines the server wrote on its error stream, newest last; never cleared, so a
    // failure text can quote an earlier process.
    BreakableLock<std::deque<std::string>> recent_lines;
};

std::optional<std::string> runtime_base_url(AppEnv& env);
// The last launch attempt's time, 0 before any.
Result<std::uint64_t> runtime_started_at_ms(AppEnv& env);
// {exits, message} once a failure was recorded.
std::optional<Json> runtime_failure_state(AppEnv& env);
// The agent server's password: 32 hex digits, made on first use and kept for the life of the
// process, never written to disk.
std::string runtime_password_value();

} // namespace tamsu
