/*
 * Checks the helpers that turn bytes into names and tokens. Text ids and file hashes are compared
 * with known values, so a change in how they are computed shows up here. The comparison of secrets
 * and the random digits are checked by their properties instead.
 */
#include "core/support/hashing.h"
#include "core/support/random.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tamsu {
namespace {

TEST(ContentIds, stable_text_id_matches_known_values) {
    EXPECT_EQ(stable_text_id(""), "30406ea523c53def");
    EXPECT_EQ(stable_text_id("abc"), "ef09e0f4895a251d");
    EXPECT_EQ(stable_text_id("r:@workspace"), "8dcbb2cdad769f26");
}

TEST(ContentIds, stable_text_id_is_always_sixteen_hex_digits) {
    // About one id in sixteen should begin with a zero, which would be lost if the number were
    // printed without padding; forty inputs make such an id likely.
    for (int length = 0; length < 40; ++length) {
        std::string const id = stable_text_id(std::string(static_cast<std::size_t>(length), 'x'));
        EXPECT_EQ(id.size(), 16u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    }
}

TEST(ContentIds, sha256_file_hash_names_the_bytes) {
    EXPECT_EQ(sha256_file_hash("abc"),
              "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_file_hash(""),
              "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // The length of 1 makes this a single zero byte, not empty text, so its hash differs from the
    // one above.
    EXPECT_EQ(sha256_file_hash(std::string("\0", 1)),
              "sha256:6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d");
}

TEST(SecretsEqual, holds_only_for_the_same_bytes_and_length) {
    struct Case {
        std::string left;
        std::string right;
        bool equal;
    };
    // The pairs differ in the last byte, the first byte, the length, and after a zero byte, where
    // a comparison of C strings would stop too early.
    std::vector<Case> const cases = {
        {"0123456789abcdef", "0123456789abcdef", true},
        {"0123456789abcdef", "0123456789abcdeF", false},
        {"0123456789abcdef", "x123456789abcdef", false},
        {"0123456789abcdef", "0123456789abcde", false},
        {"", "", true},
        {"", "a", false},
        {std::string("a\0b", 3), std::string("a\0c", 3), false},
    };
    for (Case const& item : cases)
        EXPECT_EQ(secrets_equal(item.left, item.right), item.equal) << item.left << " / " << item.right;
}

TEST(RandomHex, gives_two_lower_case_digits_per_byte) {
    EXPECT_EQ(random_hex(0), "");
    std::string const first = random_hex(16);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    // Two draws of 16 random bytes agree with a chance of 1 in 2 to the power of 128.
    EXPECT_NE(first, random_hex(16));
}

} // namespace
} // namespace tamsu
