/*
 * Encodes bytes as "%" escapes and decodes them under two sets of rules. `percent_decode` and
 * `has_only_whole_escapes` share the strict `escape_at`, while form decoding uses the looser
 * `escaped_byte`. Each decoder makes a single pass and never reads its own output again, so
 * "%2541" becomes "%41" and not "A".
 */
#include "core/support/percent_encoding.h"

#include "core/support/hex.h"

#include <optional>

namespace tamsu {

namespace {

bool is_ascii_alphanumeric(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

// The byte of the escape starting at `index`; none when no "%" and two hex digits start there.
std::optional<char> escape_at(std::string_view text, std::size_t index) {
    // The caller's `index` must lie within `text`. Two more characters must follow it, so a "%4"
    // at the end is no escape.
    if (text[index] != '%' || index + 2 >= text.size())
        return std::nullopt;
    auto const high = hex_digit_value(text[index + 1]);
    auto const low = hex_digit_value(text[index + 2]);
    if (!high || !low)
        return std::nullopt;
    // For "%41" this is 4 * 16 + 1 = 65, the letter "A".
    return static_cast<char>(*high * 16 + *low);
}

// Two characters read as one hexadecimal byte; a leading "+" with one digit reads as well.
std::optional<char> escaped_byte(char high, char low) {
    // The last character must be a digit in either form, so "+5" reads as 5 but "5+" as nothing.
    auto const low_value = hex_digit_value(low);
    if (!low_value)
        return std::nullopt;
    if (high == '+')
        return static_cast<char>(*low_value);
    auto const high_value = hex_digit_value(high);
    if (!high_value)
        return std::nullopt;
    return static_cast<char>(*high_value * 16 + *low_value);
}

} // namespace

std::string percent_encode(std::string_view text, std::string_view kept) {
    constexpr char hex_digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (char const character : text) {
        // Unsigned, because a negative char would index outside the digit table when shifted. Byte
        // 0xE9 gives "%E9".
        auto const byte = static_cast<unsigned char>(character);
        if (is_ascii_alphanumeric(byte) || kept.find(character) != std::string_view::npos) {
            encoded.push_back(character);
        } else {
            encoded.push_back('%');
            encoded.push_back(hex_digits[byte >> 4]);
            encoded.push_back(hex_digits[byte & 0x0F]);
        }
    }
    return encoded;
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (auto const byte = escape_at(text, index)) {
            bytes.push_back(*byte);
            // Together with the loop's own step this passes all three characters of the escape.
            index += 2;
        } else {
            bytes.push_back(text[index]);
        }
    }
    return bytes;
}

std::string decode_form_escapes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        char const character = text[index];
        if (character == '%' && index + 2 < text.size()) {
            if (auto const byte = escaped_byte(text[index + 1], text[index + 2])) {
                // Appended directly, so a plus decoded from "%2B" stays a plus; only one written
                // as "+" reaches the line that makes it a blank.
                bytes += *byte;
                index += 2;
                continue;
            }
        }
        bytes += character == '+' ? ' ' : character;
    }
    return bytes;
}

bool has_only_whole_escapes(std::string_view text) {
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%')
            continue;
        // A "%" that starts no escape settles the answer: "%%41" fails at its first character.
        // Text without any "%", the empty text included, passes.
        if (!escape_at(text, index))
            return false;
        index += 2;
    }
    return true;
}

} // namespace tamsu
