#pragma once

#include "core/support/result.h"
#include "core/support/unique_fd.h"

#include <cstdint>

namespace tamsu::platform {

// A TCP port on 127.0.0.1 that was free a moment ago: the system's choice for port 0. It is not
// reserved; the program it is handed to binds it itself.
Result<std::uint16_t> probe_free_loopback_port();

// A listening TCP socket on 127.0.0.1 at a port the system chose.
struct LoopbackListener {
    UniqueFd socket;
    std::uint16_t port = 0;
};

Result<LoopbackListener> listen_on_loopback(int backlog);

} // namespace tamsu::platform
