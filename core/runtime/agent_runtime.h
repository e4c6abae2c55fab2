#pragma once

#include "tamsu/platform/process.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace tamsu {

// The current launch of the agent server; read and written only under `AgentRuntime::launch_lock`.
struct AgentLaunch {
    std::optional<std::uint64_t> started_at_ms;
    std::optional<platform::ChildProcess> child;
    std::optional<std::string> base_url;
    std::optional<std::string> last_failure;
    std::uint64_t generation = 0;
    std::uint64_t exit_count = 0;
    // The port kept for the next launch.
    std::optional<std::uint16_t> port;
};

// The agent runtime's slot in the shared environment. Code that needs both locks takes
// `launch_lock` first.
struct AgentRuntime {
    std::mutex launch_lock;
    AgentLaunch launch;

    std::mutex output_lock;
    std::deque<std::string> recent_output;
};

// At exit: ends the agent server for good and forgets its address; the start time, failure
// text and counters stay.
void stop_runtime_on_exit(AgentRuntime& runtime);

} // namespace tamsu
