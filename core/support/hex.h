#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tamsu {

// Each byte as two lower-case hex digits, leading zero kept.
std::string lower_hex(std::span<std::uint8_t const> bytes);

// The number as exactly 16 lower-case hex digits.
std::string lower_hex64(std::uint64_t value);

} // namespace tamsu
