#pragma once

#include <cstddef>
#include <string>

namespace tamsu {

// `count` bytes from the system's random source as 2 * count lower-case hex digits. Tokens and
// passwords depend on it, so an unavailable source ends the process.
std::string random_hex(std::size_t count);

} // namespace tamsu
