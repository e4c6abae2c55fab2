#pragma once

#include <string>
#include <string_view>

namespace tamsu {

// The marks that stand as they are in any part of an address.
inline constexpr std::string_view unreserved_marks = "-._~";

// ASCII letters, digits and the bytes of `kept` stand as they are; every other byte, a non-ASCII
// one included, becomes "%" and two upper-case hex digits.
std::string percent_encode(std::string_view text, std::string_view kept = unreserved_marks);

// Each "%" with two hex digits becomes its byte; any other "%" stays as written, as browsers do,
// and a "+" stays a plus. The result is bytes.
std::string percent_decode(std::string_view text);

// Whether every "%" of `text` starts an escape of two hex digits.
bool has_only_whole_escapes(std::string_view text);

} // namespace tamsu
