#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tamsu {

// Each byte as two lower-case hex digits, leading zero kept.
std::string lower_hex(std::span<std::uint8_t const> bytes);

// The number as exactly 16 lower-case hex digits.
std::string lower_hex64(std::uint64_t value);

// One hex digit of either case; none for any other character.
std::optional<unsigned> hex_digit_value(char character);

// Exactly four hex digits, as in a JSON "\u" escape; none when `digits` is anything else.
std::optional<unsigned> four_hex_digits(std::string_view digits);

} // namespace tamsu
