#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tamsu {

// What the system reports for a workspace file of some extension, and whether its content is text.
struct MimeType {
    std::string_view type;
    bool text = false;
};

inline constexpr std::string_view default_mime_type = "application/octet-stream";

// The table's entry for an extension given without its dot; ASCII capitals match their small
// letters. Unknown extensions give the default type, not text.
MimeType mime_for_extension(std::string_view extension);

// The text after the last dot of the file name, empty when there is none, when the name's only
// dot is its first character, or when it is not UTF-8.
std::string file_extension(std::filesystem::path const& path);

} // namespace tamsu
