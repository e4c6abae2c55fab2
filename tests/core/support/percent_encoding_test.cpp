/*
 * Drives the percent encoder, its decoder, the check for whole escapes and the form decoder from
 * tables. Each encoder row is also decoded back to its source, and a second table adds malformed
 * input that the encoder would not produce.
 */
#include "core/support/percent_encoding.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

TEST(PercentEncoding, encodes_all_but_the_kept_bytes_and_decodes_whole_escapes_only) {
    struct Case {
        std::string text;
        // Bytes left as they are besides letters and digits. The set replaces the default marks:
        // with "" even `~` becomes %7E.
        std::string_view kept;
        std::string encoded;
    };
    std::vector<Case> const cases = {
        {"a-b._~Z9", unreserved_marks, "a-b._~Z9"},
        {"a b/%+", unreserved_marks, "a%20b%2F%25%2B"},
        {"caf\xC3\xA9", unreserved_marks, "caf%C3%A9"},
        {std::string("\0\xFF", 2), unreserved_marks, "%00%FF"},
        {"/dir/a b", "/", "/dir/a%20b"},
        {"a~b", "", "a%7Eb"},
        {"", unreserved_marks, ""},
    };
    for (Case const& item : cases) {
        EXPECT_EQ(percent_encode(item.text, item.kept), item.encoded) << item.text;
        EXPECT_EQ(percent_decode(item.encoded), item.text) << item.encoded;
        EXPECT_TRUE(has_only_whole_escapes(item.encoded)) << item.encoded;
    }

    struct Decoding {
        std::string text;
        std::string bytes;
        bool whole;
    };
    // A broken escape stays as text and reading resumes at the next character, so "%%41" keeps its
    // first `%` and then decodes %41 to `A`.
    std::vector<Decoding> const decodings = {
        {"%41%2f%2F", "A//", true}, {"a+b", "a+b", true},         {"%zz", "%zz", false},
        {"100%", "100%", false},    {"%4", "%4", false},          {"%%41", "%A", false},
        {"%+5", "%+5", false},      {"%C3%a9", "\xC3\xA9", true}, {"%FF", "\xFF", true},
    };
    for (Decoding const& item : decodings) {
        EXPECT_EQ(percent_decode(item.text), item.bytes) << item.text;
        EXPECT_EQ(has_only_whole_escapes(item.text), item.whole) << item.text;
    }
}

TEST(FormEscapes, read_escapes_pluses_as_blanks_and_leave_broken_escapes) {
    struct Case {
        std::string text;
        std::string bytes;
    };
    // A literal `+` becomes a blank, but one that comes from %2B stays a plus. `%+5` gives byte 5
    // here, while percent_decode leaves it alone.
    std::vector<Case> const cases = {
        {"a%20b", "a b"},       {"a+b", "a b"},
        {"a%2Bb", "a+b"},       {"sub%2fc", "sub/c"},
        {"100%", "100%"},       {"%zz", "%zz"},
        {"%4", "%4"},           {"%+5x", std::string("\x05x")},
        {"%C3%A9", "\xC3\xA9"}, {"%00", std::string(1, '\0')},
        {"%%41", "%A"},
    };
    for (Case const& item : cases)
        EXPECT_EQ(decode_form_escapes(item.text), item.bytes) << item.text;
}

} // namespace
} // namespace tamsu
