#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace tamsu {

// The longest log line handed over; Claude Code's lines carry whole tool outputs and pasted
// images, yet a longer one is no usage line but a file planted to fill the memory.
inline constexpr std::size_t log_line_limit = 32u << 20;

// Streams the lines of another program's log through a small buffer, with the line feed and a
// carriage return before it removed. A last line without a line end (one being written right
// now) is handed over like any other; callers skip what does not parse. A line longer than
// `limit` is skipped and counted; reading ends silently at a read error or at the first line
// that is not UTF-8. Only a regular file is read: a link, a pipe or a device has no lines, and
// neither has a file that cannot be opened. Gives the number of lines skipped for their length.
std::uint64_t for_each_log_line(std::filesystem::path const& file,
                                std::function<void(std::string_view)> const& take,
                                std::size_t limit = log_line_limit);

} // namespace tamsu
