#pragma once

#include "core/support/breakable_lock.h"
#include "core/support/result.h"
#include "tamsu/platform/process.h"

#include <filesystem>
#include <optional>

namespace tamsu {

// The keep-awake hold: a child that holds a systemd inhibitor lock against idle and sleep for as
// long as it runs. The slot holds it exactly while a hold is active.
struct AwakeState {
    BreakableLock<std::optional<platform::ChildProcess>> slot;
};

// Starts the hold (once) or ends it; answers whether a hold is active afterwards. "awake state
// poisoned" when an earlier holder failed inside; "keeping the machine awake needs
// systemd-inhibit" when the system has no inhibitor program.
Result<bool> hold_awake(AwakeState& state, bool on);

// Whether a hold is active; false when the lock is poisoned.
bool awake_active(AwakeState& state);

// Ends the held child, if any, and waits for it.
void release_awake_child(std::optional<platform::ChildProcess>& slot);

// The stop sequence's release; a poisoned state is left alone.
void stop_awake_hold(AwakeState& state);

} // namespace tamsu
