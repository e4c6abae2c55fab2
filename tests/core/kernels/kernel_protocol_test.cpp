#include "core/kernels/kernel_protocol.h"

#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace tamsu {
namespace {

TEST(KernelProtocol, a_python_request_is_one_compact_line_with_plain_utf8) {
    EXPECT_EQ(python_request_line(12, "print(\"h\u00e9\")\nx = 1"),
              "{\"id\":\"12\",\"code\":\"print(\\\"h\u00e9\\\")\\nx = 1\"}\n");
}

TEST(KernelProtocol, replies_take_defaults_for_members_of_the_wrong_type) {
    struct Case {
        char const* line;
        KernelReply expected;
    };
    Case const cases[] = {
        {" {\"id\": \"7\", \"ok\": true, \"stdout\": \"a\\n\", \"result\": \"2\", \"error\": null}\r\n",
         {true, "a\n", "2", std::nullopt}},
        {R"({"ok": "true", "stdout": 5, "result": 2, "error": "boom"})", {false, "", std::nullopt, "boom"}},
        {R"({"id": 99, "ok": false})", {false, "", std::nullopt, std::nullopt}},
        {"[1, 2]", {false, "", std::nullopt, std::nullopt}},
        {"\"text\"", {false, "", std::nullopt, std::nullopt}},
        // Lone surrogates, as Python escapes undecodable bytes; pairs and escaped backslashes stay.
        {R"({"ok": true, "stdout": "a\udcff\ud800b\ud83d\ude00\\udcff\"\udc80"})",
         {true, "a\uFFFD\uFFFDb\U0001F600\\udcff\"\uFFFD", std::nullopt, std::nullopt}},
        {R"({"ok": true, "stdout": "end\ud83d"})", {true, "end\uFFFD", std::nullopt, std::nullopt}},
    };
    for (auto const& [line, expected] : cases) {
        auto const reply = parse_kernel_reply(line);
        ASSERT_TRUE(reply) << line << ": " << reply.error().text();
        EXPECT_EQ(*reply, expected) << line;
    }
}

TEST(KernelProtocol, a_line_that_is_not_json_is_a_bad_response) {
    for (char const* line : {"hello from a child process", "", "{\"ok\": tru"}) {
        auto const reply = parse_kernel_reply(line);
        ASSERT_FALSE(reply) << line;
        EXPECT_TRUE(reply.error().text().starts_with("bad kernel response: ")) << reply.error().text();
    }
}

TEST(KernelProtocol, the_line_reader_joins_pieces_and_keeps_what_follows_a_line) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    LineReader reader{UniqueFd(fds[0])};
    UniqueFd write_end(fds[1]);
    std::string const long_line = std::string(3 * LineReader::buffer_size, 'x') + "\n";
    std::jthread writer([&] {
        for (std::string_view piece : {std::string_view("{\"a\""), std::string_view(":1}\nsecond\n"),
                                       std::string_view(long_line), std::string_view("partial")}) {
            ASSERT_EQ(::write(write_end.get(), piece.data(), piece.size()),
                      static_cast<ssize_t>(piece.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        write_end.reset();
    });
    auto next = [&reader] { return MUST(reader.read_line()); };
    EXPECT_EQ(next(), "{\"a\":1}\n");
    EXPECT_EQ(next(), "second\n");
    EXPECT_EQ(next(), long_line);
    EXPECT_EQ(next(), "partial");
    EXPECT_EQ(next(), std::nullopt);
}

} // namespace
} // namespace tamsu
