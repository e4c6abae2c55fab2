/*
 * Checks trimming, splitting and lower-casing against Unicode rules rather than ASCII ones, with
 * inputs that mix one-byte and multi-byte characters.
 */
#include "core/support/unicode_text.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

TEST(TrimWhiteSpace, removes_the_unicode_white_space_set_at_both_ends_only) {
    struct Case {
        char const* text;
        char const* trimmed;
    };
    Case const cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"  a b  ", "a b"},
        {"\u0085\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000x\u3000", "x"},
        // A zero-width space and a byte-order mark are not white space.
        {"\u200Bx\uFEFF", "\u200Bx\uFEFF"},
        {"\xC3\xA9 ", "\xC3\xA9"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

TEST(SplitAtWhiteSpace, gives_the_pieces_between_runs_of_white_space) {
    struct Case {
        char const* text;
        std::vector<std::string_view> words;
    };
    // Runs at either end give no empty pieces, and text made only of white space gives no pieces
    // at all. The zero-width space does not split.
    Case const cases[] = {
        {"", {}},
        {" \t\u3000 ", {}},
        {"a", {"a"}},
        {"  a\u00A0\u2003b\n\nc  ", {"a", "b", "c"}},
        {"\u200Bx,y\xC3\xA9", {"\u200Bx,y\xC3\xA9"}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(split_at_white_space(c.text), c.words) << c.text;
}

TEST(ToLowerCase, uses_the_full_default_mapping_with_final_sigma) {
    EXPECT_EQ(to_lower_case("Alpha \xC3\x89MILE"), "alpha \xC3\xA9mile");
    // Capital sigma lowers to CF 82 at the end of a word and to CF 83 elsewhere, so the mapping
    // has to look at neighbouring letters and cannot go character by character.
    EXPECT_EQ(to_lower_case("\xCE\x9F\xCE\xA3 \xCE\xA3\xCE\x9F"), "\xCE\xBF\xCF\x82 \xCF\x83\xCE\xBF");
    // U+0130 has a two-character lower case.
    EXPECT_EQ(to_lower_case("\xC4\xB0"), "i\xCC\x87");
}

} // namespace
} // namespace tamsu
