#pragma once

#include <cstdint>

namespace tamsu {

// Milliseconds since the Unix epoch by the wall clock; 0 for a clock set before 1970.
std::uint64_t epoch_milliseconds();

} // namespace tamsu
