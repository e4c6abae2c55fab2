#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tamsu {

// Newline-delimited JSON-RPC as MCP speaks it over a child's or our own standard streams.

// Reads lines from a descriptor it does not own. A line longer than the bound is refused rather
// than grown without end: the peer is another program and may write anything.
class McpLineReader {
  public:
    static constexpr std::size_t default_max_line_bytes = 64 * 1024 * 1024;

    explicit McpLineReader(int fd, std::size_t max_line_bytes = default_max_line_bytes)
        : m_fd(fd), m_max_line_bytes(max_line_bytes) {}

    // The next line without its "\n" or "\r\n"; the last line may lack its line feed. None at the
    // end of the stream. A line that is not valid UTF-8, or too long, is an error.
    Result<std::optional<std::string>> read_line();

  private:
    Result<bool> fill();

    int m_fd;
    std::size_t m_max_line_bytes;
    std::string m_buffer;
    std::size_t m_scanned = 0;
    bool m_ended = false;
};

// The message in compact form and one "\n", written whole.
Result<void> write_json_line(int fd, Json const& message);

} // namespace tamsu
