#pragma once

#include "core/support/json.h"
#include "core/support/result.h"
#include "core/support/unique_fd.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tamsu {

// One step of reading a line-delimited stream.
struct StreamLine {
    // Waiting: a descriptor opened non-blocking has no whole line yet; what came is kept.
    enum class Kind { Line, Fault, End, Waiting };
    Kind kind = Kind::End;
    // The line without its line end, or the description of the fault.
    std::string text;
    // False for the bytes after the last line feed: a peer that died mid-write leaves half a message.
    bool terminated = true;
};

// What a line that is not UTF-8 becomes: a fault for a protocol, text with replacement characters
// for a log meant for people, or the bytes as they came for a protocol whose parser checks them.
enum class NonUtf8Line { Fault, Replace, Unchecked };

// Splits a byte stream into lines. A line ends at a line feed, which is removed with one carriage
// return just before it; the bytes after the last line feed form a last line. A line longer than
// the limit (the peer is untrusted and could grow it without end), or one not UTF-8 when that is a
// fault, is a fault of that one line: its bytes are consumed and reading goes on with the next.
class BoundedLineReader {
  public:
    BoundedLineReader(UniqueFd fd, std::size_t buffer_size, std::size_t max_line_bytes,
                      NonUtf8Line non_utf8 = NonUtf8Line::Fault);

    StreamLine next();
    void close() { m_fd.reset(); }

    int fd() const { return m_fd.get(); }

  private:
    std::optional<std::string> fill_buffer();

    UniqueFd m_fd;
    // The line read so far, and whether it has passed the limit already.
    std::string m_line;
    bool m_consumed_any = false;
    bool m_too_long = false;
    bool m_would_block = false;
    std::vector<char> m_buffer;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
    std::size_t m_max_line_bytes;
    NonUtf8Line m_non_utf8;
    bool m_at_end = false;
};

// The longest line either side of a JSON-RPC conversation may send. MCP results rarely pass a few
// megabytes; this leaves room for inline images and still bounds what a peer can make us hold.
inline constexpr std::size_t max_json_rpc_line_bytes = 32 * 1024 * 1024;

// Writes `value` as compact JSON and a line feed, all of it. On a non-blocking descriptor it waits
// for room until `deadline` at most; a peer that stops reading then fails the write.
Result<void> write_json_line(int fd, Json const& value,
                             std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

} // namespace tamsu
