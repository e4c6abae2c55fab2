#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// `text` without the characters of the Unicode White_Space set at either end. `text` is taken to
// be valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// Whether the text holds nothing but White_Space characters (or nothing at all).
bool is_blank(std::string_view text);

// The pieces of valid UTF-8 `text` between runs of White_Space characters, in order, never empty.
std::vector<std::string_view> split_at_white_space(std::string_view text);

// Whether the code point has the Unicode White_Space property.
bool is_white_space(char32_t character);

// The Unicode default lower-case mapping of valid UTF-8 text, with the context rules such as the
// final form of a capital sigma at the end of a word.
std::string to_lower_case(std::string_view text);

} // namespace tamsu
