#pragma once

#include <chrono>
#include <functional>

namespace tamsu {

struct RestartState;

// How long the process may take, from the first exit signal or request, before it ends regardless.
inline constexpr std::chrono::milliseconds exit_deadline{3000};

// Ends this process after the stop sequence: ends whatever still runs below it, then starts the
// executable anew when a restart was asked for, else exits with `exit_code`. Running tasks,
// open dialogs and any thread the stop steps left past their bound are abandoned with the
// process, never waited for; the application is never destroyed before them. The single-instance hold
// goes with the process. Only the first call acts; a later one waits for it.
[[noreturn]] void end_process(int exit_code, RestartState const* restart);

// Calls `end` (which ends the process) `limit` from now, on a thread of its own; for an exit that
// something holds up, such as a dialog's own loop or a task that does not return.
void arm_exit_deadline(std::chrono::milliseconds limit, std::function<void()> end);

} // namespace tamsu
