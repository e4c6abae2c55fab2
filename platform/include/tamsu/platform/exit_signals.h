#pragma once

#include <functional>

namespace tamsu::platform {

// From now on SIGTERM, SIGINT and SIGHUP no longer end the process at once: each calls `on_signal`
// with its number on the main loop's thread, so the application can stop its children in order
// first. Call on the main thread before the loop runs.
void route_exit_signals_to_main_loop(std::function<void(int signal)> on_signal);

} // namespace tamsu::platform
