/*
 * Checks the lossy decoder, the validity test and the cut at a character boundary on raw bytes.
 * One table serves both of the first two, since a valid text is one that decoding leaves
 * unchanged.
 */
#include "core/support/utf8.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

constexpr char const* fffd = "\xEF\xBF\xBD";

std::string times(int count, std::string const& text) {
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

TEST(Utf8, lossy_decoding_replaces_each_maximal_invalid_subpart_once) {
    struct Case {
        char const* name;
        std::string bytes;
        std::string text;
    };
    // A cut-off but so far valid start counts once: E2 82 gives one mark. In E0 80 AF the 80 may
    // not follow E0, so each byte gets its own. The mixed row splits into F1 80 80, E1 80 and C2,
    // hence three marks. Some literals are split because a letter such as `b` would otherwise be
    // read as part of the hex escape.
    Case const cases[] = {
        {"ascii", "abc", "abc"},
        {"two-byte", "\xC3\xA9", "\xC3\xA9"},
        {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"stray continuation", "\x80", fffd},
        {"invalid lead",
         "a\xFF"
         "b",
         std::string("a") + fffd + "b"},
        {"truncated three-byte", "\xE2\x82", fffd},
        {"truncated three-byte then ascii",
         "\xE2\x82"
         "A",
         std::string(fffd) + "A"},
        {"truncated at end of four-byte", "\xF0\x9F\x98", fffd},
        {"overlong two-byte", "\xC0\xAF", times(2, fffd)},
        {"overlong three-byte", "\xE0\x80\xAF", times(3, fffd)},
        {"surrogate", "\xED\xA0\x80", times(3, fffd)},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", times(4, fffd)},
        {"mixed", "\x61\xF1\x80\x80\xE1\x80\xC2\x62", std::string("a") + times(3, fffd) + "b"},
    };
    for (auto const& [name, bytes, text] : cases) {
        EXPECT_EQ(decode_utf8_lossy(bytes), text) << name;
        EXPECT_EQ(is_valid_utf8(bytes), bytes == text) << name;
    }
}

TEST(Utf8, cut_never_ends_inside_a_character) {
    std::string const text = "a\xC3\xA9\xE2\x82\xAC"; // "aé€", 1 + 2 + 3 bytes
    EXPECT_EQ(cut_at_char_boundary(text, 0), "");
    EXPECT_EQ(cut_at_char_boundary(text, 1), "a");
    // Byte 2 falls inside the two-byte character, so the cut moves back to 1.
    EXPECT_EQ(cut_at_char_boundary(text, 2), "a");
    EXPECT_EQ(cut_at_char_boundary(text, 3), "a\xC3\xA9");
    EXPECT_EQ(cut_at_char_boundary(text, 5), "a\xC3\xA9");
    EXPECT_EQ(cut_at_char_boundary(text, 6), text);
    // A limit past the end returns the whole text.
    EXPECT_EQ(cut_at_char_boundary(text, 100), text);
}

} // namespace
} // namespace tamsu
