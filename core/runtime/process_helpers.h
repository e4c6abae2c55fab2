#pragma once

#include "tamsu/platform/process.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tamsu {

// A free TCP port on 127.0.0.1 for a child program to bind; 43917 when none can be probed.
std::uint16_t pick_free_port();

// Ends a child for good: kills its process group, closes its input, reaps it, closes its pipes.
void kill_runtime_child(platform::ChildProcess child);

} // namespace tamsu
