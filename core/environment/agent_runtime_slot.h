#pragma once

#include "core/support/breakable_lock.h"
#include "tamsu/platform/environment.h"
#include "tamsu/platform/process.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>

namespace tamsu {

// What the application knows of the one agent server it supervises.
struct AgentRuntimeRecord {
    // Milliseconds since the epoch at the last launch attempt, successful or not.
    std::optional<std::uint64_t> started_at;
    // Present exactly while a launched server is considered running, like `base_url`.
    std::optional<platform::ChildProcess> child;
    std::optional<std::string> base_url;
    // Whether the running server reads the agent configuration that the folders carry.
    bool reads_project_config = false;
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
    // The variables the server was last launched with, set before a launch decides whether it
    // reads the folders' configuration: the {env:} references in that configuration read them.
    // Taken after `record` where both are needed.
    mutable BreakableLock<std::optional<platform::Environment>> server_environment;
    // The folders the gateway let the running server load, which a reload reads anew; emptied
    // at each launch, after `record`.
    mutable BreakableLock<std::set<std::string>> folders_loaded;
};

} // namespace tamsu
