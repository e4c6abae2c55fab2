/*
 * Pins the line protocol spoken with a kernel: a request is written as one line of JSON, a reply
 * line is parsed into a KernelReply, and output that is too long is cut. Parsing is lenient about
 * the shape of a reply but strict about its syntax: valid JSON of an unexpected kind yields
 * defaults, while broken JSON or UTF-8 is an error. The functions are called directly, so no
 * kernel runs here.
 */
#include "core/kernels/kernel_protocol.h"

#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace tamsu {
namespace {

TEST(KernelProtocol, a_python_request_is_one_compact_line_with_plain_utf8) {
    // The line feed inside the code is escaped, so the only raw one ends the request; a raw one
    // earlier would split it in two. The id goes out as a string, and the accented letter as its
    // UTF-8 bytes instead of an escape.
    EXPECT_EQ(python_request_line(12, "print(\"h\u00e9\")\nx = 1"),
              "{\"id\":\"12\",\"code\":\"print(\\\"h\u00e9\\\")\\nx = 1\"}\n");
}

TEST(KernelProtocol, replies_take_defaults_for_members_of_the_wrong_type) {
    struct Case {
        char const* line;
        KernelReply expected;
    };
    // Expected members are ok, stdout, result and error, in that order. In the second case "true"
    // is a string and 2 a number, so ok falls back to false and result to none, while the
    // well-typed error is kept. An array or a bare string is valid JSON and gives all defaults.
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

TEST(KernelProtocol, a_long_reply_keeps_every_character_and_its_escapes) {
    std::string const value = std::string(20'000, 'x');
    // The reply also repeats "ok", ending on true, and escapes a slash, which must come out as a
    // plain one.
    auto const reply = parse_kernel_reply(R"({"id": "3", "ok": true, "stdout": "a\tb\\n\/\u00e9\u4e2d\n", )"
                                          R"("result": "')" +
                                          value + R"('", "error": null, "ok": false, "ok": true})");
    ASSERT_TRUE(reply) << reply.error().text();
    EXPECT_EQ(*reply, (KernelReply{true, "a\tb\\n/\u00e9\u4e2d\n", "'" + value + "'", std::nullopt}));
}

TEST(KernelProtocol, an_escape_or_a_byte_outside_ascii_counts_wherever_it_falls_in_a_long_value) {
    // The filler is 24 characters in all, and the special part moves through it from offset 0 to
    // 23, so a reader that takes plain text in blocks meets it at many alignments. At least one
    // 'y' always follows.
    for (std::size_t at = 0; at < 24; ++at) {
        std::string const before(at, 'x');
        std::string const after(24 - at, 'y');
        auto const parsed = [&](std::string const& middle) {
            return parse_kernel_reply(R"({"ok": true, "result": ")" + before + middle + after + R"("})");
        };
        auto const escaped = parsed(R"(\"\\)");
        ASSERT_TRUE(escaped) << at;
        EXPECT_EQ(escaped->result, before + "\"\\" + after) << at;
        auto const accented = parsed("\xC3\xA9");
        ASSERT_TRUE(accented) << at;
        EXPECT_EQ(accented->result, before + "\xC3\xA9" + after) << at;
        // These are a raw control character, a UTF-8 lead byte without its continuation, and a
        // bare quote. The quote ends the string early, and the 'y' after it then breaks the
        // syntax.
        for (std::string const bad : {"\x01", "\xC3(", "\""})
            EXPECT_FALSE(parsed(bad)) << at << ": " << bad;
    }
}

TEST(KernelProtocol, a_line_that_is_not_json_is_a_bad_response) {
    // Its reader leaves the check of UTF-8 to the parser.
    for (char const* line :
         {"hello from a child process", "", "{\"ok\": tru", "{\"ok\": true, \"stdout\": \"\xC3(\"}"}) {
        auto const reply = parse_kernel_reply(line);
        ASSERT_FALSE(reply) << line;
        EXPECT_TRUE(reply.error().text().starts_with("bad kernel response: ")) << reply.error().text();
    }
}

TEST(KernelProtocol, output_over_the_limit_is_cut_at_a_character_and_says_how_much) {
    EXPECT_EQ(cap_kernel_output("short"), "short");
    // A bridge's own cut passes as it is.
    std::string const bridge_cut = std::string(kernel_output_limit, 'a') + output_cut_marker(5);
    // This text is longer than the limit by the length of its marker. Cutting it again would
    // damage the marker or add a second one.
    EXPECT_EQ(cap_kernel_output(bridge_cut), bridge_cut);
    // Two-byte characters, the limit falling inside one.
    std::string text;
    for (std::size_t i = 0; i < kernel_output_limit; ++i)
        text += "\xC3\xA9";
    // The leading "x" puts every two-byte character at an odd offset, so an even limit falls
    // inside one. With a limit of 10 the text has 21 bytes: 9 are kept, "x" and four characters,
    // and the marker reports 12.
    std::string const capped = cap_kernel_output("x" + text);
    EXPECT_EQ(capped, "x" + text.substr(0, kernel_output_limit - 2) +
                          output_cut_marker(2 * kernel_output_limit + 1 - (kernel_output_limit - 1)));
    EXPECT_EQ(output_cut_marker(7), "\n[output cut: 7 bytes not shown]\n");
}

} // namespace
} // namespace tamsu
