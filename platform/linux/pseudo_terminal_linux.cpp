/*
 * Opens a pseudo terminal as a pair of owned descriptors, changes its window size, and tells which
 * process group is in its foreground. The calls made after opening take the controller's
 * descriptor.
 */
#include "core/support/error.h"
#include "tamsu/platform/pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tamsu::platform {

namespace {

winsize window_size(std::uint16_t rows, std::uint16_t cols) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = cols;
    return size;
}

} // namespace

Result<PseudoTerminal> open_pseudo_terminal(std::uint16_t rows, std::uint16_t cols) {
    int controller = -1;
    int child_side = -1;
    winsize size = window_size(rows, cols);
    if (::openpty(&controller, &child_side, nullptr, nullptr, &size) != 0)
        return last_os_error();
    // Owned before the steps that can fail, so an early return closes both ends.
    PseudoTerminal terminal{UniqueFd(controller), UniqueFd(child_side)};
    // Otherwise every program we start would inherit both ends, and a copy of the child side held
    // elsewhere delays the hang-up the controller sees.
    for (int const fd : {controller, child_side}) {
        if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
            return last_os_error();
    }
    // Adds to the flags already set instead of replacing them.
    int const flags = ::fcntl(controller, F_GETFL);
    if (flags < 0 || ::fcntl(controller, F_SETFL, flags | O_NONBLOCK) != 0)
        return last_os_error();
    return terminal;
}

Result<void> resize_pseudo_terminal(int controller, std::uint16_t rows, std::uint16_t cols) {
    winsize size = window_size(rows, cols);
    if (::ioctl(controller, TIOCSWINSZ, &size) != 0)
        return last_os_error();
    return {};
}

std::optional<pid_t> foreground_process_group(int controller) {
    pid_t const group = ::tcgetpgrp(controller);
    if (group <= 0)
        return std::nullopt;
    return group;
}

} // namespace tamsu::platform
