#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tamsu {

// A path as text; bytes that are not UTF-8 become U+FFFD.
std::string platform_string_to_text(std::filesystem::path const& path);

// A file name's bytes (or a relative path's) as text that names the file exactly, for every path
// we hand out and take back. UTF-8 stays as it is; a byte that is not part of a character stands
// as the character U+F700 plus the byte, and so do the three bytes of a character of the range
// U+F780..U+F7FF that the escape uses, so that the escape is never read into a name that had it.
std::string escaped_name_text(std::string_view bytes);

// The bytes that `escaped_name_text` gave `text` for; any other text is its own bytes.
std::string name_bytes_of_text(std::string_view text);

// The path that a workspace path text names: `name_bytes_of_text` as a path.
std::filesystem::path path_of_text(std::string_view text);

} // namespace tamsu
