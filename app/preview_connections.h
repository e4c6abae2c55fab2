#pragma once

#include "app/managed_states.h"
#include "core/environment/app_env.h"
#include "core/support/result.h"
#include "core/support/unique_fd.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace tamsu {

// How long a preview connection may take. A client that never ends its head, or stops reading
// its answer, loses its connection instead of holding the server's resources.
struct PreviewLimits {
    // From the accept to the blank line that ends the request head, in total.
    std::chrono::milliseconds head_deadline{10'000};
    // From the end of the head to the last byte of the answer.
    std::chrono::milliseconds answer_deadline{300'000};
};

// What every connection of one server shares. The environment stands for the application
// handle: it is all a request needs of it and outlives any one handle.
struct PreviewContext {
    EnvState env;
    std::shared_ptr<DetachedRoots> detached_roots;
    // The server's secret, from which each root's token is drawn.
    std::string token;
    // The listener's port: the one a request's Host must name.
    std::uint16_t port = 0;
    PreviewLimits limits;
};

// How many threads serve the connections on the cores this process may run on.
unsigned preview_connection_threads();

// Serves the listener's connections, one request each, until the process ends: a few threads
// that each wait for many connections at once, so that slow clients hold no thread. Fails with
// the system's error text when the threads' wait sets cannot be made.
Result<void> serve_preview_connections(UniqueFd listener, std::shared_ptr<PreviewContext const> context);

} // namespace tamsu
