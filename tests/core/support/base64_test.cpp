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
    std::string const bytes(3 * 1024 * 1024 + 7, '\xFF');
    std::string const encoded = encode_base64(bytes);
    ASSERT_EQ(encoded.size(), (bytes.size() + 2) / 3 * 4);
    EXPECT_EQ(encoded.find_first_not_of('/'), encoded.size() - 3);
    EXPECT_EQ(encoded.substr(encoded.size() - 4), "/w==");
}

} // namespace
} // namespace tamsu
