#pragma once

#include "core/support/result.h"

#include <string>
#include <string_view>

namespace tamsu {

// Standard base64 (RFC 4648, section 4) with "=" padding and no line breaks.
std::string encode_base64(std::string_view bytes);

// Lenient decoding of the standard alphabet: blanks and line breaks are skipped, the first "="
// ends the data, and padding is optional. Any other byte fails with "invalid base64".
Result<std::string> decode_base64(std::string_view text);

} // namespace tamsu
