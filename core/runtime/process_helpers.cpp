/*
 * Finds a port for a child and ends one: the kill comes before the wait, which could otherwise
 * block on it.
 */
#include "core/runtime/process_helpers.h"

#include "tamsu/platform/net.h"

namespace tamsu {

std::uint16_t pick_free_port() {
    constexpr std::uint16_t fallback_port = 43917;
    return platform::probe_free_loopback_port().value_or(fallback_port);
}

void kill_runtime_child(platform::ChildProcess child) {
    child.kill_group();
    child.stdin_pipe().reset();
    (void)child.wait();
}

} // namespace tamsu
