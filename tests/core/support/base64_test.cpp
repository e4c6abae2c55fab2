/*
 * Checks the base64 encoder against known pairs, on a large input and, with the decoder, in a
 * round trip over all byte values. The decoder is also checked for what it accepts beyond strict
 * base64 and for what it still refuses.
 */
#include "core/support/base64.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

TEST(EncodeBase64, gives_the_standard_padded_alphabet) {
    struct Case {
        std::string bytes;
        char const* encoded;
    };
    Case const cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xFB\xFF", 3), "APv/"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(encode_base64(c.bytes), c.encoded) << c.bytes;
}

TEST(EncodeBase64, encodes_large_inputs_without_a_seam) {
    // 3 MiB divides by three and 7 leaves one byte over, so the output is all slashes up to a
    // final /w==. Padding put in at the end of an inner block would bring the first other
    // character too early.
    std::string const bytes(3 * 1024 * 1024 + 7, '\xFF');
    std::string const encoded = encode_base64(bytes);
    ASSERT_EQ(encoded.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(encoded.find_first_not_of('/'), encoded.size() - 3);
    EXPECT_EQ(encoded.substr(encoded.size() - 4), "/w==");
}

// Folds bytes and error into one string, so that a table row can expect either.
std::string decoded_text(std::string_view text) {
    auto const decoded = decode_base64(text);
    return decoded ? *decoded : "error: " + decoded.error().text();
}

TEST(DecodeBase64, is_lenient_about_padding_blanks_and_what_follows_the_padding) {
    struct Case {
        std::string_view text;
        std::string expected;
    };
    // Blanks are skipped, but a vertical tab is an error. Decoding stops at the first =, so a
    // leading one gives empty text.
    Case const cases[] = {
        {"", ""},
        {"aGVsbG8=", "hello"},
        {"aGVsbG8", "hello"},
        {"aGVs\r\nbG8=\n", "hello"},
        {" a G\tV s\fb G 8", "hello"},
        {"aGk=!!not data", "hi"},
        {"=aGVsbG8", ""},
        // One symbol left over carries no byte; the bits of a partial group are not checked.
        {"aGVsbG8hA", "hello!"},
        {"aGVsbG8hAB", std::string("hello!\0", 7)},
        {"//8=", "\xFF\xFF"},
        {"aGV-bG8", "error: invalid base64"},
        {"aGV_bG8", "error: invalid base64"},
        {"aGVs\vbG8", "error: invalid base64"},
        {"aGVs\xC3\xA9", "error: invalid base64"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(decoded_text(c.text), c.expected) << c.text;
}

TEST(DecodeBase64, reverses_the_encoder_across_all_byte_values) {
    std::string bytes;
    // 256 leaves 1 when divided by three, so three rounds put each value at each position of a
    // three-byte group.
    for (int round = 0; round < 3; ++round)
        for (int value = 0; value < 256; ++value)
            bytes.push_back(static_cast<char>(value));
    // Here length is the number of bytes cut from the front: inputs run from 768 down to 762 bytes
    // and end with each possible remainder.
    for (std::size_t length = 0; length < 7; ++length)
        EXPECT_EQ(decoded_text(encode_base64(bytes.substr(length))), bytes.substr(length));
}

} // namespace
} // namespace tamsu
