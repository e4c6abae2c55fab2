/*
 * Has GLib watch the exit signals and hands each one to a single callback on the main loop, so the
 * callback is ordinary code, not bound by the limits of a signal handler.
 */
#include "tamsu/platform/exit_signals.h"

#include <csignal>
#include <glib-unix.h>
#include <memory>

namespace tamsu::platform {

namespace {

struct SignalRoute {
    int signal;
    // Shared by the routes of the three signals; the last route deleted frees it.
    std::shared_ptr<std::function<void(int)>> on_signal;
};

gboolean deliver(gpointer data) {
    auto const* route = static_cast<SignalRoute const*>(data);
    (*route->on_signal)(route->signal);
    return G_SOURCE_CONTINUE;
}

} // namespace

void route_exit_signals_to_main_loop(std::function<void(int signal)> on_signal) {
    auto shared = std::make_shared<std::function<void(int)>>(std::move(on_signal));
    for (int const signal : {SIGTERM, SIGINT, SIGHUP}) {
        g_unix_signal_add_full(G_PRIORITY_DEFAULT, signal, &deliver, new SignalRoute{signal, shared},
                               [](gpointer data) { delete static_cast<SignalRoute*>(data); });
    }
}

} // namespace tamsu::platform
