#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace tamsu {

// Streams the lines of another program's log through a small buffer, with the line feed and a
// carriage return before it removed. A last line without a line end (one being written right
// now) is handed over like any other; callers skip what does not parse. Reading ends silently
// at a read error or at the first line that is not UTF-8; a file that cannot be opened has no
// lines.
void for_each_log_line(std::filesystem::path const& file, std::function<void(std::string_view)> const& take);

} // namespace tamsu
