/*
 * Trims, splits and lower-cases UTF-8 text using ICU's character data. Trimming and splitting
 * return views into the caller's text, which has to outlive them; lower-casing builds a new
 * string. Offsets are 32-bit, as ICU's macros expect, so a text to trim or split must stay below 2
 * GiB.
 */
#include "core/support/unicode_text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tamsu {

std::string_view trim_white_space(std::string_view text) {
    auto const* bytes = reinterpret_cast<std::uint8_t const*>(text.data());
    auto const length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 character;
        // Moves `next` past one whole character; `start` follows only if that was white space.
        U8_NEXT(bytes, next, length, character);
        if (!u_isUWhiteSpace(character))
            break;
        start = next;
    }
    std::int32_t end = length;
    // Stopping at `start` makes text of nothing but white space come out empty.
    while (end > start) {
        std::int32_t previous = end;
        UChar32 character;
        U8_PREV(bytes, start, previous, character);
        if (!u_isUWhiteSpace(character))
            break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::vector<std::string_view> split_at_white_space(std::string_view text) {
    auto const* bytes = reinterpret_cast<std::uint8_t const*>(text.data());
    auto const length = static_cast<std::int32_t>(text.size());
    std::vector<std::string_view> words;
    // The start of the current word, or -1 between words. For " ab c" it becomes 1, the space at 3
    // ends "ab", and "c" starts at 4.
    std::int32_t word_start = -1;
    std::int32_t offset = 0;
    while (offset < length) {
        std::int32_t const character_start = offset;
        UChar32 character;
        U8_NEXT(bytes, offset, length, character);
        bool const space = u_isUWhiteSpace(character);
        if (space && word_start >= 0) {
            words.push_back(text.substr(static_cast<std::size_t>(word_start),
                                        static_cast<std::size_t>(character_start - word_start)));
            word_start = -1;
        } else if (!space && word_start < 0) {
            word_start = character_start;
        }
    }
    // A word that runs to the end has no white space after it to close it.
    if (word_start >= 0)
        words.push_back(text.substr(static_cast<std::size_t>(word_start)));
    return words;
}

bool is_white_space(char32_t character) {
    return u_isUWhiteSpace(static_cast<UChar32>(character));
}

std::string to_lower_case(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    unicode.toLower(icu::Locale::getRoot());
    std::string lowered;
    unicode.toUTF8String(lowered);
    return lowered;
}

bool is_blank(std::string_view text) {
    return trim_white_space(text).empty();
}

} // namespace tamsu
