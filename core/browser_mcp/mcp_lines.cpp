/*
 * Splits the bytes of a descriptor into lines and writes JSON messages in the same framing.
 * read_line() calls fill() until m_buffer holds a line feed or the stream ends. Bytes read past
 * the line stay in m_buffer for the next call, so a second reader on the same descriptor would
 * miss them.
 */
#include "core/browser_mcp/mcp_lines.h"

#include "core/support/files.h"
#include "core/support/utf8.h"

#include <cerrno>
#include <unistd.h>

namespace tamsu {

namespace {

constexpr std::size_t read_chunk = 8192;

} // namespace

// True when bytes were added, false at the end of the stream; a read broken off by a signal is
// tried again.
Result<bool> McpLineReader::fill() {
    char chunk[read_chunk];
    for (;;) {
        ssize_t const count = ::read(m_fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return last_os_error();
        if (count == 0)
            return false;
        m_buffer.append(chunk, static_cast<std::size_t>(count));
        return true;
    }
}

Result<std::optional<std::string>> McpLineReader::read_line() {
    for (;;) {
        // Bytes before m_scanned are known to hold no line feed, so a long line arriving in many
        // chunks is not searched from its start each time.
        auto const end = m_buffer.find('\n', m_scanned);
        if (end != std::string::npos || (m_ended && !m_buffer.empty())) {
            // With "ab" left at the end of the stream, `end` is npos and both bytes are taken;
            // with "ab\ncd", three are taken and "ab" is the line.
            std::size_t const taken = end == std::string::npos ? m_buffer.size() : end + 1;
            std::string line = m_buffer.substr(0, end == std::string::npos ? taken : end);
            m_buffer.erase(0, taken);
            m_scanned = 0;
            if (line.ends_with('\r'))
                line.pop_back();
            // The line has already left the buffer, so after either error the next call goes on
            // with the line that follows.
            if (line.size() > m_max_line_bytes)
                return Error("line longer than " + std::to_string(m_max_line_bytes) + " bytes");
            if (!is_valid_utf8(line))
                return Error("stream did not contain valid UTF-8");
            return std::optional<std::string>(std::move(line));
        }
        if (m_ended)
            return std::optional<std::string>();
        m_scanned = m_buffer.size();
        if (m_buffer.size() > m_max_line_bytes) {
            // Drop the rest of the overlong line so that a caller that goes on reading starts
            // at the next one.
            m_buffer.clear();
            m_scanned = 0;
            for (;;) {
                bool const more = TRY(fill());
                if (!more) {
                    m_ended = true;
                    break;
                }
                auto const next = m_buffer.find('\n');
                if (next != std::string::npos) {
                    m_buffer.erase(0, next + 1);
                    break;
                }
                m_buffer.clear();
            }
            return Error("line longer than " + std::to_string(m_max_line_bytes) + " bytes");
        }
        if (!TRY(fill()))
            m_ended = true;
    }
}

Result<void> write_json_line(int fd, Json const& message) {
    std::string line = to_compact_json(message);
    line += '\n';
    return write_all(fd, line);
}

} // namespace tamsu
