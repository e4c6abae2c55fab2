#pragma once

#include "core/support/result.h"
#include "core/support/unique_fd.h"

#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace tamsu::platform {

// A pseudo-terminal pair: the controlling side that we read and write, and the child side that a
// shell gets as its terminal (`ProcessOptions::terminal`).
struct PseudoTerminal {
    // Non-blocking, so that neither a reader nor a writer can hang on it.
    UniqueFd controller;
    UniqueFd child_side;
};

Result<PseudoTerminal> open_pseudo_terminal(std::uint16_t rows, std::uint16_t cols);

Result<void> resize_pseudo_terminal(int controller, std::uint16_t rows, std::uint16_t cols);

// The process group that runs in the terminal's foreground now, when the system tells it.
std::optional<pid_t> foreground_process_group(int controller);

} // namespace tamsu::platform
