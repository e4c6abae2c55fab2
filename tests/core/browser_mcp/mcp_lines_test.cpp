/*
 * Checks the line framing of MCP messages over pipes, in both directions. read_all feeds bytes to
 * an McpLineReader and records what comes out, errors included; the last test reads back the raw
 * bytes that write_json_line produced.
 */
#include "core/browser_mcp/mcp_lines.h"
#include "core/support/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tamsu {
namespace {

// What a reader with a bound of 8 bytes makes of `bytes`: each line, or "error: " and the text.
std::vector<std::string> read_all(std::string const& bytes) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    // The bytes are written before anything reads, which works because these short inputs fit in
    // the pipe's buffer. Closing the write end afterwards gives the reader its end of stream.
    EXPECT_TRUE(write_all(fds[1], bytes));
    ::close(fds[1]);
    McpLineReader reader(fds[0], 8);
    std::vector<std::string> lines;
    // Ten turns are more than the cases need, and they stop a reader that would report the same
    // error forever.
    for (int i = 0; i < 10; ++i) {
        auto line = reader.read_line();
        if (!line) {
            lines.push_back("error: " + line.error().text());
            continue;
        }
        // An empty optional is the end of the stream. An empty line is a value and is recorded as
        // an empty string.
        if (!*line)
            break;
        lines.push_back(std::move(**line));
    }
    ::close(fds[0]);
    return lines;
}

TEST(McpLines, reads_bounded_utf8_lines_and_goes_on_after_a_bad_one) {
    struct Case {
        char const* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // The bound of 8 does not count the line end. A longer line is reported once and skipped up to
    // its end, so x is read next.
    std::vector<Case> const cases{
        {"line ends of both kinds", "a\r\nb\n\n", {"a", "b", ""}},
        {"a last line without its line end", "a\nlast", {"a", "last"}},
        {"nothing", "", {}},
        {"a line of exactly the bound", "12345678\nx\n", {"12345678", "x"}},
        {"a line over the bound", "123456789abcdef\nx\n", {"error: line longer than 8 bytes", "x"}},
        {"a line over the bound that never ends",
         "123456789abcdefghijklmnopqrstuvwxyz",
         {"error: line longer than 8 bytes"}},
        {"invalid UTF-8", "\xff\xfe\nok\n", {"error: stream did not contain valid UTF-8", "ok"}},
        {"a character split by a line end is invalid",
         "\xc3\n\xa9\n",
         {"error: stream did not contain valid UTF-8", "error: stream did not contain valid UTF-8"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_all(c.bytes), c.lines);
    }
}

TEST(McpLines, writes_one_compact_line_per_message) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto const message = parse_json(R"({"b": 1, "a": [true, null], "t": "é\n"})");
    ASSERT_TRUE(message);
    ASSERT_TRUE(write_json_line(fds[1], *message));
    ::close(fds[1]);
    char buffer[128];
    auto const count = ::read(fds[0], buffer, sizeof buffer);
    ::close(fds[0]);
    // The line break inside the string stays escaped, so the one real line feed is the one that
    // ends the message.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(count)),
              "{\"b\":1,\"a\":[true,null],\"t\":\"é\\n\"}\n");
}

} // namespace
} // namespace tamsu
