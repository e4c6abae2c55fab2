#pragma once

#include "core/support/result.h"

#include <string>
#include <string_view>

namespace tamsu {

// The file name that a conversation's name gives, without ".md": characters that file names
// cannot hold become "-", blanks and final dots go, at most 80 characters, never a device name.
std::string export_file_stem(std::string_view name);

// Writes `contents` as a new Markdown file in `directory`, numbering the name instead of
// replacing a file; gives the new file's path as `directory` joined with its name.
Result<std::string> export_conversation_file(std::string_view directory, std::string_view name,
                                             std::string_view contents);

} // namespace tamsu
