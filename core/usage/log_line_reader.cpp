#include "core/usage/log_line_reader.h"

#include "core/support/unique_fd.h"
#include "core/support/utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace tamsu {

namespace {

constexpr std::size_t buffer_size = 8 * 1024;

// False when the line ends the reading.
bool hand_over(std::string_view line, std::function<void(std::string_view)> const& take) {
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    if (!is_valid_utf8(line))
        return false;
    take(line);
    return true;
}

} // namespace

void for_each_log_line(std::filesystem::path const& file, std::function<void(std::string_view)> const& take) {
    UniqueFd const fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd)
        return;
    std::string pending;
    char buffer[buffer_size];
    for (;;) {
        ssize_t const got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        std::string_view chunk(buffer, static_cast<std::size_t>(got));
        for (auto end = chunk.find('\n'); end != std::string_view::npos; end = chunk.find('\n')) {
            bool keep_reading = true;
            if (pending.empty()) {
                keep_reading = hand_over(chunk.substr(0, end), take);
            } else {
                pending.append(chunk.substr(0, end));
                keep_reading = hand_over(pending, take);
                pending.clear();
            }
            if (!keep_reading)
                return;
            chunk.remove_prefix(end + 1);
        }
        pending.append(chunk);
    }
    if (!pending.empty())
        (void)hand_over(pending, take);
}

} // namespace tamsu
