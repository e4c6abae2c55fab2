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

// "%41" gives "A", "+" a space; a "%" that starts no escape stays as it is. The result is bytes.
// Unlike percent_decode, "+" is a blank here, as in a form's query, which is how the preview server
// and the gateway's query parameters have always read it; "%+5" reads as the byte 5 for the same reason.
std::string decode_form_escapes(std::string_view text);

// Whether every "%" of `text` starts an escape of two hex digits.
bool has_only_whole_escapes(std::string_view text);

} // namespace tamsu
