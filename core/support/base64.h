#pragma once

#include <string>
#include <string_view>

namespace tamsu {

// Standard base64 (RFC 4648, section 4) with "=" padding and no line breaks.
std::string encode_base64(std::string_view bytes);

} // namespace tamsu
