/*
 * Turns file names into text and back. One way is lossy and meant for reading; the other escapes
 * each byte that UTF-8 cannot carry as a three-byte character of a reserved range, and the reverse
 * pass looks for exactly those characters. Both directions share `escape_at`, so what one writes
 * the other recognises.
 */
#include "core/support/path_text.h"

#include "core/support/utf8.h"

#include <optional>

namespace tamsu {

namespace {

constexpr char32_t escape_base = 0xF700;
constexpr char32_t first_escape = escape_base + 0x80;
constexpr char32_t last_escape = escape_base + 0xFF;

void append_escape(std::string& text, unsigned char byte) {
    char32_t const point = escape_base + byte;
    // The three-byte UTF-8 form: byte 0xFF gives the point 0xF7FF, written as EF 9F BF.
    text += static_cast<char>(0xE0 | (point >> 12));
    text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (point & 0x3F));
}

// The escaped byte that starts at `at`, when an escape does.
std::optional<unsigned char> escape_at(std::string_view text, std::size_t at) {
    if (at + 3 > text.size() || static_cast<unsigned char>(text[at]) != 0xEF)
        return std::nullopt;
    auto const second = static_cast<unsigned char>(text[at + 1]);
    auto const third = static_cast<unsigned char>(text[at + 2]);
    if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80)
        return std::nullopt;
    // The lead byte 0xEF stands for the top four bits, 0xF000; the other two bytes add six bits
    // each. EF 9E 80 gives 0xF780, the escape of byte 0x80.
    char32_t const point = 0xF000 | ((second & 0x3F) << 6) | (third & 0x3F);
    if (point < first_escape || point > last_escape)
        return std::nullopt;
    return static_cast<unsigned char>(point - escape_base);
}

} // namespace

// Names that differ only in invalid bytes can give the same text, so the result cannot be relied
// on to find the file again.
std::string platform_string_to_text(std::filesystem::path const& path) {
    return decode_utf8_lossy(path.native());
}

std::string escaped_name_text(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        auto const lead = static_cast<unsigned char>(bytes[at]);
        std::size_t const length = utf8_sequence_length(lead);
        std::string_view const character = bytes.substr(at, length);
        if (lead < 0x80 ||
            (character.size() == length && is_valid_utf8(character) && !escape_at(bytes, at))) {
            text += character;
            at += length;
        } else if (escape_at(bytes, at)) {
            // A genuine character of the escape range is escaped byte by byte, so its three bytes
            // become nine.
            for (char const byte : character)
                append_escape(text, static_cast<unsigned char>(byte));
            at += length;
        } else {
            // Only one byte is consumed, so the next is judged afresh: 0xE2 followed by "a" gives
            // one escape, then "a".
            append_escape(text, lead);
            ++at;
        }
    }
    return text;
}

std::string name_bytes_of_text(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (auto const byte = escape_at(text, at)) {
            bytes += static_cast<char>(*byte);
            at += 3;
        } else {
            // Copying single bytes cannot start a false match inside a character, since 0xEF is
            // never a continuation byte in UTF-8.
            bytes += text[at++];
        }
    }
    return bytes;
}

std::filesystem::path path_of_text(std::string_view text) {
    return std::filesystem::path(name_bytes_of_text(text));
}

} // namespace tamsu
