/*
 * Lowers and compares text byte by byte, changing only A to Z whatever the locale, so the bytes of
 * UTF-8 letters beyond ASCII stay intact and must match exactly.
 */
#include "core/support/ascii_text.h"

#include <algorithm>

namespace tamsu {

char to_ascii_lower(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

std::string to_ascii_lower(std::string_view text) {
    std::string lowered(text);
    for (char& character : lowered)
        character = to_ascii_lower(character);
    return lowered;
}

bool equals_ignoring_ascii_case(std::string_view left, std::string_view right) {
    return std::ranges::equal(left, right,
                              [](char a, char b) { return to_ascii_lower(a) == to_ascii_lower(b); });
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
    // The length check comes first, so a shorter text fails at once; an empty prefix matches.
    return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

} // namespace tamsu
