#pragma once

#include <filesystem>
#include <string>

namespace tamsu {

// A path as text; bytes that are not UTF-8 become U+FFFD.
std::string platform_string_to_text(std::filesystem::path const& path);

} // namespace tamsu
