/*
 * Checks that paths are percent-encoded piece by piece. Only `/` separates, so leading, doubled
 * and trailing slashes survive, while a backslash is encoded as data.
 */
#include "core/support/path_segments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

TEST(PathSegments, each_piece_is_encoded_and_separators_stay) {
    struct Case {
        char const* path;
        char const* encoded;
    };
    Case const cases[] = {
        {"results/fig-1.png", "results/fig-1.png"},
        {"a b/#1?%.txt", "a%20b/%231%3F%25.txt"},
        {"dir\\file~_", "dir%5Cfile~_"},
        {"caf\u00e9", "caf%C3%A9"},
        {"/lead//double/", "/lead//double/"},
        {"", ""},
    };
    for (Case const& each : cases)
        EXPECT_EQ(encode_path_segments(each.path), each.encoded) << each.path;
}

TEST(PathSegments, empty_pieces_are_yielded_and_then_the_end) {
    PathSegments segments("/a/");
    std::vector<std::string> pieces;
    // An empty piece is still a value: "/a/" gives three pieces, and only nullopt ends the loop.
    while (auto piece = segments.next_split_field())
        pieces.push_back(*piece);
    EXPECT_THAT(pieces, ::testing::ElementsAre("", "a", ""));
    // Asking again after the end stays at the end.
    EXPECT_EQ(segments.next_split_field(), std::nullopt);
}

} // namespace
} // namespace tamsu
