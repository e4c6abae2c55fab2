/*
 * Turns a byte stream into lines and writes JSON values back out as lines. Each call of next()
 * drains the buffer that fill_buffer() loads, and the half-read line lives in members, so a line
 * may span many reads and many calls. On the way out, write_json_line() keeps its offset across
 * partial writes and sleeps in wait_for_room() when the descriptor is full.
 */
#include "core/json_rpc/json_lines.h"

#include "core/support/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace tamsu {

// buffer_size must be above zero: a read into an empty buffer returns 0, which fill_buffer() takes
// for the end of the stream.
BoundedLineReader::BoundedLineReader(UniqueFd fd, std::size_t buffer_size, std::size_t max_line_bytes,
                                     NonUtf8Line non_utf8)
    : m_fd(std::move(fd)), m_buffer(buffer_size), m_max_line_bytes(max_line_bytes), m_non_utf8(non_utf8) {}

// Overwrites the buffer from its start, so it may run only once m_start has reached m_end. Text
// comes back for a read error alone; end of stream and "no data yet" are told through m_at_end and
// m_would_block.
std::optional<std::string> BoundedLineReader::fill_buffer() {
    for (;;) {
        ssize_t const count = ::read(m_fd.get(), m_buffer.data(), m_buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_would_block = true;
            return std::nullopt;
        }
        if (count < 0)
            return os_error_text(errno);
        m_start = 0;
        m_end = static_cast<std::size_t>(count);
        m_at_end = count == 0;
        return std::nullopt;
    }
}

StreamLine BoundedLineReader::next() {
    bool ended_by_line_feed = false;
    while (!ended_by_line_feed) {
        if (m_start == m_end) {
            // After close() the bytes already buffered are still split into lines before End is
            // reported.
            if (m_at_end || !m_fd)
                break;
            m_would_block = false;
            if (auto fault = fill_buffer())
                return {StreamLine::Kind::Fault, std::move(*fault)};
            if (m_would_block)
                return {StreamLine::Kind::Waiting, {}};
            if (m_at_end)
                break;
        }
        char const* const begin = m_buffer.data() + m_start;
        std::size_t const available = m_end - m_start;
        auto const* line_feed = static_cast<char const*>(std::memchr(begin, '\n', available));
        std::size_t const taken = line_feed ? static_cast<std::size_t>(line_feed - begin) : available;
        // The carriage return counts towards the limit: with a limit of 4, "abcd" and a line feed
        // passes, while "abcd", a carriage return and a line feed is a fault.
        if (!m_too_long && m_line.size() + taken > m_max_line_bytes) {
            m_too_long = true;
            // Swapping releases the memory, which clear() would keep.
            std::string().swap(m_line);
        }
        if (!m_too_long)
            m_line.append(begin, taken);
        // Set even when taken is 0, so that an empty line is a Line and not the End.
        m_consumed_any = true;
        m_start += taken;
        if (line_feed) {
            ++m_start;
            ended_by_line_feed = true;
        }
    }
    std::string line = std::exchange(m_line, {});
    bool const consumed_any = std::exchange(m_consumed_any, false);
    bool const too_long = std::exchange(m_too_long, false);
    if (!consumed_any)
        return {StreamLine::Kind::End, {}};
    if (too_long)
        return {StreamLine::Kind::Fault, "line longer than " + std::to_string(m_max_line_bytes) + " bytes"};
    if (ended_by_line_feed && line.ends_with('\r'))
        line.pop_back();
    // Checked on the joined line, since one read may end inside a multi-byte character.
    if (m_non_utf8 != NonUtf8Line::Unchecked && !is_valid_utf8(line)) {
        if (m_non_utf8 == NonUtf8Line::Fault)
            return {StreamLine::Kind::Fault, "stream did not contain valid UTF-8"};
        line = decode_utf8_lossy(line);
    }
    return {StreamLine::Kind::Line, std::move(line), ended_by_line_feed};
}

namespace {

Result<void> wait_for_room(int fd, std::optional<std::chrono::steady_clock::time_point> deadline) {
    for (;;) {
        int timeout_ms = -1;
        if (deadline) {
            // Rounded up, so that a remainder of 0.4 ms polls for 1 ms instead of counting as
            // expired.
            auto const left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return Error("write timed out: the reader takes no input");
            timeout_ms = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
        }
        pollfd poll_fd{fd, POLLOUT, 0};
        int const ready = ::poll(&poll_fd, 1, timeout_ms);
        if (ready < 0 && errno != EINTR)
            return last_os_error();
        // An error or hang-up also makes poll() return above zero; the caller's next write then
        // reports it.
        if (ready > 0)
            return {};
    }
}

} // namespace

// The deadline bounds only the waits for room; on a blocking descriptor write() itself blocks. A
// failure can leave part of the line sent.
Result<void> write_json_line(int fd, Json const& value,
                             std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::string const text = to_compact_json(value) + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t const count = ::write(fd, text.data() + written, text.size() - written);
        if (count >= 0) {
            written += static_cast<std::size_t>(count);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return last_os_error();
        TRY(wait_for_room(fd, deadline));
    }
    return {};
}

} // namespace tamsu
