#pragma once

#include "app/borrowing_threads.h"
#include "core/support/json.h"
#include "core/support/result.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/queued_writer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

class Application;

// A running agent-client-protocol agent.
struct AcpAgent {
    // Tells this agent's watcher apart from the watcher of an earlier agent under the same id.
    std::uint64_t generation = 0;
    platform::ChildProcess child;
    std::unique_ptr<platform::QueuedWriter> input;
    bool first_write_logged = false;
};

struct AcpState {
    std::mutex lock;
    std::map<std::string, AcpAgent> agents;
    std::atomic<std::uint64_t> next_generation = 1;
    // The agents' pumps and watchers, which borrow the application.
    BorrowingThreads threads;
};

Result<void> acp_start(Application const& app, std::string const& agent_id, std::string const& command,
                       std::vector<std::string> const& args);
Result<void> acp_send(Application const& app, std::string const& agent_id, std::string_view line);
void acp_stop(AcpState& state, std::string const& agent_id);
// Stops every agent, then their pumps and watchers: answers whether all of those have ended
// within `limit`.
bool stop_all_acp_agents(AcpState& state, std::chrono::milliseconds limit);
std::vector<std::string> acp_running(AcpState& state);

// "{name} exited ({status})", with the last 500 characters of standard error after ": ".
std::string acp_exit_reason(std::string_view name, std::string_view status, std::string_view tail);

} // namespace tamsu
