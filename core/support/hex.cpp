/*
 * Writes bytes and numbers as lower-case hex through one constant table, and reads digits of
 * either case back by character ranges, independent of the locale.
 */
#include "core/support/hex.h"

namespace tamsu {

namespace {
constexpr char digits[] = "0123456789abcdef";
}

std::string lower_hex(std::span<std::uint8_t const> bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t const byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

std::string lower_hex64(std::uint64_t value) {
    std::string text(16, '0');
    // Fills from the right, lowest four bits first, so 0x1F becomes fourteen zeros and "1f".
    for (int i = 15; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = digits[value & 0x0F];
    return text;
}

std::optional<unsigned> hex_digit_value(char character) {
    if (character >= '0' && character <= '9')
        return static_cast<unsigned>(character - '0');
    if (character >= 'a' && character <= 'f')
        return static_cast<unsigned>(character - 'a' + 10);
    if (character >= 'A' && character <= 'F')
        return static_cast<unsigned>(character - 'A' + 10);
    return std::nullopt;
}

std::optional<unsigned> four_hex_digits(std::string_view digits) {
    if (digits.size() != 4)
        return std::nullopt;
    unsigned value = 0;
    for (char const digit : digits) {
        auto const part = hex_digit_value(digit);
        if (!part)
            return std::nullopt;
        // Four digits fill at most 16 bits, so nothing is shifted out: "00e9" goes through 0, 0,
        // 14 and ends at 233.
        value = value << 4 | *part;
    }
    return value;
}

} // namespace tamsu
