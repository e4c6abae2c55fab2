/*
 * Checks how the raw text of a preview request becomes a method and a decoded target, how a byte
 * range value is read, how the range line is found, and when the head of a request counts as
 * complete. The parsers are plain functions, checked from text to result with the input printed on
 * failure. The reader keeps what it has received between calls, so its test feeds one object piece
 * by piece.
 */
#include "core/workspace/preview_request.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

TEST(ParsePreviewRequest, takes_the_method_exactly_and_the_target_without_query_or_leading_slashes) {
    struct Case {
        std::string received;
        PreviewMethod method;
        std::string target;
    };
    // Method names match in exact case, so "get" gives Other, yet its target is still read. The
    // lone byte %FF is no valid UTF-8 and comes out as U+FFFD, the bytes EF BF BD.
    std::vector<Case> const cases = {
        {"GET //t/w/a.txt?x=1 HTTP/1.1\r\n\r\n", PreviewMethod::Get, "t/w/a.txt"},
        {"HEAD /t/w/a%20b HTTP/1.1\r\n\r\n", PreviewMethod::Head, "t/w/a b"},
        {"GET\r\n\r\n", PreviewMethod::Get, ""},
        {"get /t/w/a HTTP/1.1\r\n\r\n", PreviewMethod::Other, "t/w/a"},
        {"", PreviewMethod::Other, ""},
        {"GET /t/w/%FF HTTP/1.1\r\n\r\n", PreviewMethod::Get, "t/w/\xEF\xBF\xBD"},
    };
    for (Case const& item : cases) {
        PreviewRequest const request = parse_preview_request(item.received);
        EXPECT_EQ(request.method, item.method) << item.received;
        EXPECT_EQ(request.decoded_target, item.target) << item.received;
    }
}

TEST(ParseByteRange, reads_one_range_or_none) {
    struct Case {
        std::string value;
        RangeForm form;
        std::uint64_t start;
        bool has_end;
        std::uint64_t end;
    };
    // 18446744073709551615 is the largest 64-bit value; one more must give None rather than wrap
    // to 0. In the Suffix form the length sits in end and start stays 0, as for "bytes=-100".
    std::vector<Case> const cases = {
        {"bytes=0-99", RangeForm::From, 0, true, 99},
        {"bytes=+5-", RangeForm::From, 5, false, 0},
        {"bytes=-100", RangeForm::Suffix, 0, true, 100},
        {"bytes= 0 - 4", RangeForm::From, 0, true, 4},
        {"bytes=18446744073709551615-", RangeForm::From, 18446744073709551615u, false, 0},
        {"bytes=18446744073709551616-", RangeForm::None, 0, false, 0},
        {"bytes=0-1,5-6", RangeForm::None, 0, false, 0},
        {"bytes=-", RangeForm::None, 0, false, 0},
        {"bytes=1-2-3", RangeForm::None, 0, false, 0},
        {"bytes=+-1", RangeForm::None, 0, false, 0},
        {"Bytes=0-5", RangeForm::None, 0, false, 0},
        {"bytes=", RangeForm::None, 0, false, 0},
    };
    for (Case const& item : cases) {
        ByteRange const range = parse_byte_range(item.value);
        EXPECT_EQ(range.form, item.form) << item.value;
        EXPECT_EQ(range.start, item.start) << item.value;
        EXPECT_EQ(range.has_end, item.has_end) << item.value;
        EXPECT_EQ(range.end, item.end) << item.value;
    }
}

TEST(FindRangeHeader, takes_the_first_line_named_range_in_any_case) {
    // The line comes back with its closing \r, and the earlier of two matching lines wins.
    EXPECT_EQ(find_range_header("GET / HTTP/1.1\r\nRANGE:bytes=1-\r\nRange: bytes=2-\r\n"),
              "RANGE:bytes=1-\r");
    EXPECT_EQ(find_range_header("GET / HTTP/1.1\r\nRange : bytes=1-\r\n"), std::nullopt);
    EXPECT_EQ(find_range_header("GET / HTTP/1.1\r\nX-Range: bytes=1-\r\n"), std::nullopt);
}

TEST(PreviewHeadReader, ends_at_the_blank_line_in_any_split_or_past_the_limit) {
    std::string const head = "GET /t/w/a HTTP/1.1\r\nHost: x\r\n\r\n";
    // The split stays below the full length, so the first piece never completes the head; split 0
    // adds an empty piece.
    for (std::size_t split = 0; split < head.size(); ++split) {
        PreviewHeadReader reader;
        EXPECT_FALSE(reader.add(head.substr(0, split))) << split;
        EXPECT_TRUE(reader.add(head.substr(split))) << split;
        EXPECT_EQ(reader.received(), head);
    }
    PreviewHeadReader byte_by_byte;
    for (std::size_t index = 0; index + 1 < head.size(); ++index)
        EXPECT_FALSE(byte_by_byte.add(head.substr(index, 1))) << index;
    EXPECT_TRUE(byte_by_byte.add("\n"));

    PreviewHeadReader overlong;
    std::string const filler(PreviewHeadReader::receive_size, 'x');
    std::size_t received = 0;
    // Only pieces that add turned down are counted. The sum equals the limit when reaching it
    // exactly is still allowed and the next piece ends the reading.
    while (!overlong.add(filler))
        received += filler.size();
    EXPECT_EQ(received, PreviewHeadReader::head_limit);
}

} // namespace
} // namespace tamsu
