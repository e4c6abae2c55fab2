/*
 * Reads a regular file in small chunks and passes its lines one at a time to a callback. A line
 * that lies within one chunk goes over as a view into the buffer; one that spans chunks is first
 * gathered in `pending`, which never grows beyond the limit. Either view is valid only during the
 * call, so a callback must copy what it wants to keep.
 */
#include "core/usage/log_line_reader.h"

#include "core/support/unique_fd.h"
#include "core/support/utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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

UniqueFd open_regular_log(std::filesystem::path const& file) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, and O_NOFOLLOW makes it
    // fail on a link. The type is then checked on the open descriptor, so the file tested is the
    // file read.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat facts {};
    if (!fd || ::fstat(fd.get(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return UniqueFd();
    return fd;
}

} // namespace

std::uint64_t for_each_log_line(std::filesystem::path const& file,
                                std::function<void(std::string_view)> const& take, std::size_t limit) {
    UniqueFd const fd = open_regular_log(file);
    if (!fd)
        return 0;
    std::uint64_t skipped = 0;
    // Set while the rest of a line over the limit is passed by.
    bool skipping = false;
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
            if (skipping) {
                // This line feed ends the overlong line, which was counted when the skipping
                // began; the next line is handled normally again.
                skipping = false;
            } else if (pending.size() + end > limit) {
                ++skipped;
                pending.clear();
            } else if (pending.empty()) {
                keep_reading = hand_over(chunk.substr(0, end), take);
            } else {
                pending.append(chunk.substr(0, end));
                keep_reading = hand_over(pending, take);
                pending.clear();
            }
            if (!keep_reading)
                return skipped;
            chunk.remove_prefix(end + 1);
        }
        if (skipping)
            continue;
        if (pending.size() + chunk.size() > limit) {
            ++skipped;
            skipping = true;
            pending.clear();
            continue;
        }
        pending.append(chunk);
    }
    if (!pending.empty())
        (void)hand_over(pending, take);
    return skipped;
}

} // namespace tamsu
