/*
 * Decodes, checks, measures, cuts and encodes UTF-8. Decoding and validation both walk the bytes
 * with sequence_length, whose sign tells a good sequence from a bad one. The counting and cutting
 * functions look only at lead or continuation bits and check nothing themselves.
 */
#include "core/support/utf8.h"

#include <cstdint>

namespace tamsu {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// The length of the well-formed sequence starting at `at`, or, for an ill-formed one, the
// length of its maximal subpart (at least 1), returned negated.
int sequence_length(std::string_view bytes, std::size_t at) {
    auto const byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    std::uint8_t const lead = byte(at);
    if (lead < 0x80)
        return 1;
    int length;
    // Only the second byte can have a narrower range. After E0 and F0 the raised lower bound rules
    // out overlong forms; after ED the upper bound rules out surrogates, and after F4 values above
    // U+10FFFF.
    std::uint8_t second_low = 0x80;
    std::uint8_t second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            second_low = 0xA0;
        if (lead == 0xED)
            second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            second_low = 0x90;
        if (lead == 0xF4)
            second_high = 0x8F;
    } else {
        // Continuation bytes, C0 and C1 (which could only start overlong forms) and F5 upwards
        // cannot begin a character.
        return -1;
    }
    // For E2 82 41 the third byte fails at i = 2, so the result is -2: the decoder writes one
    // replacement for E2 82 and goes on at 41.
    for (int i = 1; i < length; ++i) {
        if (at + i >= bytes.size())
            return -i;
        std::uint8_t const next = byte(at + i);
        std::uint8_t const low = i == 1 ? second_low : 0x80;
        std::uint8_t const high = i == 1 ? second_high : 0xBF;
        if (next < low || next > high)
            return -i;
    }
    return length;
}

} // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        int const length = sequence_length(bytes, at);
        if (length > 0) {
            text.append(bytes.substr(at, length));
            at += length;
        } else {
            text.append(replacement_character);
            at += -length;
        }
    }
    return text;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        int const length = sequence_length(bytes, at);
        if (length < 0)
            return false;
        at += length;
    }
    return true;
}

std::size_t utf8_sequence_length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    // Valid text has no lead from 80 to C1, so anything below E0 here starts two bytes.
    if (lead < 0xE0)
        return 2;
    return lead < 0xF0 ? 3 : 4;
}

std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes)
        return text;
    std::size_t end = max_bytes;
    // text[end] is the first byte left out; if it continues a character, the cut would split that
    // character. For 61 C3 A9 and a limit of 2, A9 moves the end back to 1.
    while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char const byte : text)
        count += (byte & 0xC0) != 0x80;
    return count;
}

std::string_view first_characters(std::string_view text, std::size_t count) {
    std::size_t offset = 0;
    for (std::size_t taken = 0; taken < count && offset < text.size(); ++taken)
        offset += utf8_sequence_length(static_cast<unsigned char>(text[offset]));
    return text.substr(0, offset);
}

void append_utf8(std::string& text, char32_t character) {
    auto const c = static_cast<std::uint32_t>(character);
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC takes this branch: its top 4 bits give E2, the middle 6 give 82 and the low 6
        // give AC.
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace tamsu
