#pragma once

#include "app/shell_plugins.h"
#include "core/support/result.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tamsu {

class Application;

// The process facility: a restart asked for while running happens once the exit sequence is
// over, the single-instance hold included, by starting the executable anew in this process.
struct RestartState {
    // The executable as it was at start: an installed update puts the new one in its place.
    std::optional<std::filesystem::path> executable;
    std::vector<std::string> arguments;
    std::atomic<bool> requested = false;
};

Result<StartDecision> start_process_plugin(Application& app);

// Asks the application to end, then to start again.
Result<void> request_restart(Application& app);

// After the application has ended: when a restart was asked for, replaces this process with the
// executable; returns only when there is none to restart or starting it failed (with the reason).
std::optional<std::string> restart_if_requested(RestartState const& state);

} // namespace tamsu
