#pragma once

#include "core/support/result.h"

#include <cstdint>

namespace tamsu::platform {

// A TCP port on 127.0.0.1 that was free a moment ago: the system's choice for port 0. It is not
// reserved; the program it is handed to binds it itself.
Result<std::uint16_t> probe_free_loopback_port();

} // namespace tamsu::platform
