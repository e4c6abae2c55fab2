#pragma once

#include <string>
#include <string_view>

namespace tamsu {

// Case rules of protocols and file systems, which fold the ASCII letters A to Z only.
char to_ascii_lower(char character);
std::string to_ascii_lower(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view left, std::string_view right);
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

} // namespace tamsu
