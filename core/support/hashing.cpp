/*
 * Computes SHA-256 through OpenSSL and SipHash-1-3 by hand, and turns the results into text
 * identifiers with the hex helpers. Each siphash13 call keeps its four words in a SipState of its
 * own, so calls share nothing.
 */
#include "core/support/hashing.h"

#include "core/support/hex.h"

#include <bit>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace tamsu {

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    // EVP_Digest only fails when the library cannot allocate; the digest stays zero then.
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void compress(std::uint64_t word) {
        // The word enters v3 before the round and v0 after it; another order would change the
        // identifiers already stored.
        v3 ^= word;
        round();
        v0 ^= word;
    }
};

std::uint64_t load_le64(char const* at) {
    std::uint64_t word = 0;
    // Goes from the last byte down, so at[0] ends up lowest whatever the machine's byte order. All
    // eight bytes must be readable.
    for (int i = 7; i >= 0; --i)
        word = (word << 8) | static_cast<std::uint8_t>(at[i]);
    return word;
}

} // namespace

std::uint64_t siphash13(std::uint64_t key0, std::uint64_t key1, std::string_view bytes) {
    SipState state{key0 ^ 0x736f6d6570736575ULL, key1 ^ 0x646f72616e646f6dULL, key0 ^ 0x6c7967656e657261ULL,
                   key1 ^ 0x7465646279746573ULL};
    std::size_t const whole = bytes.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8)
        state.compress(load_le64(bytes.data() + at));
    // The closing word holds the length modulo 256 in its top byte and the 0 to 7 left-over bytes
    // below: "abc" gives 0x0300000000636261. It is compressed even when nothing is left over.
    std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xFF) << 56;
    for (std::size_t i = whole; i < bytes.size(); ++i)
        last |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes[i])) << (8 * (i - whole));
    state.compress(last);
    state.v2 ^= 0xFF;
    for (int i = 0; i < 3; ++i)
        state.round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

std::string sha256_file_hash(std::string_view bytes) {
    return "sha256:" + lower_hex(sha256(bytes));
}

std::string stable_text_id(std::string_view text) {
    std::string message(text);
    message.push_back('\xFF');
    return lower_hex64(siphash13(0, 0, message));
}

bool secrets_equal(std::string_view left, std::string_view right) {
    // The sizes are compared first because CRYPTO_memcmp reads left.size() bytes from both sides.
    return left.size() == right.size() && CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

} // namespace tamsu
