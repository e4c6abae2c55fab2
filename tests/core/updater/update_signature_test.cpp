/*
 * Signs packages with test keys and checks which signatures the updater accepts and with what
 * message it refuses the others. The helper parses the configured key, verifies the signature with
 * it and turns the outcome into a value that the case table can compare. The last two tests change
 * the signature's comment and the configured key instead.
 */
#include "core/support/base64.h"
#include "core/updater/update_signature.h"
#include "tests/core/updater/test_update_key.h"

#include <gtest/gtest.h>
#include <optional>
#include <sodium.h>
#include <string>

namespace tamsu {
namespace {

using testing::TestKey;

// Gives nothing for an accepted signature and the error text for a refused one, so a wrong reason
// fails a case as well as a wrong verdict.
std::optional<std::string> check(std::string const& package, std::string const& signature,
                                 TestKey const& key) {
    auto const parsed = parse_update_key(key.configured());
    EXPECT_TRUE(parsed) << parsed.error().text();
    auto const verified = verify_update_signature(package, signature, *parsed);
    if (verified)
        return std::nullopt;
    return verified.error().text();
}

TEST(UpdateSignature, only_the_configured_key_over_the_unchanged_package_passes) {
    TestKey const key;
    TestKey const other;
    // The length is given because a string made from the literal alone would stop at the zero
    // byte, after 14 of the 27 characters.
    std::string const package = std::string("package bytes \0 with a zero", 27) + std::string(100000, 'x');
    std::string flipped = package;
    flipped[5] ^= 0x01;
    std::string const signature = key.signature_of(package);
    std::string const mismatch = "the update's signature does not match the package";
    std::string const malformed = "the update's signature is malformed";

    struct Case {
        char const* name;
        std::string package;
        std::string signature;
        std::optional<std::string> refusal;
    };
    // The key id is looked at before the signature itself: a foreign id is reported as another
    // key, while a foreign signature under our id gets as far as the mismatch.
    Case const cases[] = {
        {"good, hashed", package, signature, std::nullopt},
        {"good, unhashed", package, key.signature_of(package, "Ed"), std::nullopt},
        {"a flipped byte in the package", flipped, signature, mismatch},
        {"another key", package, other.signature_of(package), "the update is signed with another key"},
        {"another key under our key id", package, other.signature_of(package, "ED", key.id), mismatch},
        {"a truncated signature", package, signature.substr(0, signature.size() / 2), malformed},
        {"a signature cut inside its signature line", package,
         encode_base64(decode_base64(signature)->substr(0, 60)), malformed},
        {"no signature", package, "", malformed},
        {"not base64", package, "@@@@", malformed},
        {"an unknown algorithm", package, key.signature_of(package, "Ex"), malformed},
    };
    for (auto const& [name, data, text, refusal] : cases)
        EXPECT_EQ(check(data, text, key), refusal) << name;
}

TEST(UpdateSignature, a_changed_trusted_comment_is_refused) {
    TestKey const key;
    std::string file = *decode_base64(key.signature_of("package"));
    // Five characters replace five, so the layout stays the same, and the package is untouched;
    // the refusal shows that the comment is covered by a signature too.
    file.replace(file.find("tamsu.tar.gz"), 5, "evil.");
    EXPECT_EQ(check("package", encode_base64(file), key),
              "the update's signature does not match the package");
}

TEST(UpdateSignature, a_malformed_configured_key_is_refused) {
    // The second key decodes to 15 bytes; the third has 42 but lacks the comment line above it.
    for (std::string const& configured :
         {std::string(""), encode_base64("untrusted comment: x\n" + encode_base64("Ed12345678short") + "\n"),
          encode_base64(encode_base64("Ed" + std::string(40, 'k')) + "\n")}) {
        auto const parsed = parse_update_key(configured);
        ASSERT_FALSE(parsed) << configured;
        EXPECT_EQ(parsed.error().text(), "the updater's public key is malformed");
    }
}

} // namespace
} // namespace tamsu
