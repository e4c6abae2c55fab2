#pragma once

#include <string>
#include <string_view>

namespace tamsu {

// Decodes bytes as UTF-8, putting one U+FFFD in place of each maximal invalid subpart (the
// replacement practice of the Unicode standard, which browsers follow too).
std::string decode_utf8_lossy(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// Appends the character's UTF-8 bytes; `character` is a Unicode scalar value.
void append_utf8(std::string& text, char32_t character);

// The byte length of the character that starts with `lead`, in valid UTF-8.
std::size_t utf8_sequence_length(unsigned char lead);

// The number of characters of valid UTF-8 text.
std::size_t character_count(std::string_view text);

// The first `count` characters of valid UTF-8 text (all of it when it is shorter).
std::string_view first_characters(std::string_view text, std::size_t count);

// The longest prefix of `text` of at most `max_bytes` bytes that does not end inside a
// character. `text` is taken to be valid UTF-8.
std::string_view cut_at_char_boundary(std::string_view text, std::size_t max_bytes);

} // namespace tamsu
