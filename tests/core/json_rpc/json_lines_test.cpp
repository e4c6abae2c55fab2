#include "core/json_rpc/json_lines.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace tamsu {
namespace {

using namespace std::chrono_literals;

std::pair<UniqueFd, UniqueFd> make_pipe() {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Every step a reader makes over `bytes`, as "L:<line>" ("U:<line>" for one without its line end),
// "F" for a fault and "E" at the end.
std::vector<std::string> read_all(std::string const& bytes, std::size_t buffer_size, std::size_t max_line,
                                  NonUtf8Line non_utf8 = NonUtf8Line::Fault) {
    auto [read_end, write_end] = make_pipe();
    std::thread writer(
        [&bytes, fd = std::move(write_end)] { (void)::write(fd.get(), bytes.data(), bytes.size()); });
    BoundedLineReader reader(std::move(read_end), buffer_size, max_line, non_utf8);
    std::vector<std::string> steps;
    for (;;) {
        StreamLine line = reader.next();
        if (line.kind == StreamLine::Kind::End) {
            steps.push_back("E");
            break;
        }
        if (line.kind != StreamLine::Kind::Line)
            steps.push_back("F");
        else
            steps.push_back((line.terminated ? "L:" : "U:") + line.text);
    }
    writer.join();
    return steps;
}

TEST(BoundedLineReader, splits_lines_as_a_json_rpc_peer_frames_them) {
    struct Case {
        std::string bytes;
        std::vector<std::string> steps;
    };
    Case const cases[] = {
        {"", {"E"}},
        {"a\nb", {"L:a", "U:b", "E"}},
        {"a\r\n\r\n", {"L:a", "L:", "E"}},
        // Only the carriage return just before the line feed goes.
        {"a\r\r\nb\rc\n", {"L:a\r", "L:b\rc", "E"}},
        {"last\r", {"U:last\r", "E"}},
        // A line that is not UTF-8 is a fault of that line alone.
        {"x\xC3(\ny\n", {"F", "L:y", "E"}},
        // Lines longer than the buffer are collected whole; one past the limit is a fault.
        {"0123456789abcdef\n0123456789abcdefg\nok\n", {"L:0123456789abcdef", "F", "L:ok", "E"}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(read_all(c.bytes, 4, 16), c.steps) << c.bytes;
}

TEST(BoundedLineReader, lines_for_people_keep_bad_bytes_as_replacement_characters) {
    EXPECT_EQ(read_all("x\xC3(\ny\n", 4, 16, NonUtf8Line::Replace),
              (std::vector<std::string>{"L:x\uFFFD(", "L:y", "E"}));
}

TEST(BoundedLineReader, lines_left_to_their_parser_keep_bad_bytes_as_they_came) {
    EXPECT_EQ(read_all("x\xC3(\n0123456789abcdefg\ny\n", 4, 16, NonUtf8Line::Unchecked),
              (std::vector<std::string>{"L:x\xC3(", "F", "L:y", "E"}));
}

TEST(WriteJsonLine, writes_compact_json_and_gives_up_on_a_reader_that_takes_nothing) {
    auto [read_end, write_end] = make_pipe();
    ASSERT_TRUE(write_json_line(write_end.get(), Json::parse(R"({"b": [1, 2.5], "a": "\u00e9"})")));
    char text[64] = {};
    ASSERT_GT(::read(read_end.get(), text, sizeof text), 0);
    EXPECT_EQ(std::string(text), "{\"b\":[1,2.5],\"a\":\"\xC3\xA9\"}\n");

    ::fcntl(write_end.get(), F_SETFL, O_NONBLOCK);
    Json const big = std::string(1 << 20, 'x');
    auto const started = std::chrono::steady_clock::now();
    auto written = write_json_line(write_end.get(), big, started + 300ms);
    EXPECT_FALSE(written);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
}

} // namespace
} // namespace tamsu
