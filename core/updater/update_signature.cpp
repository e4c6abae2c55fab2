/*
 * Reads minisign public keys and checks update packages against minisign signatures with
 * libsodium. Both kinds of file arrive as base64 and pass through the same steps: decode, split
 * into lines, decode the inner base64, and check exact lengths before a byte is used. A package is
 * accepted only when two Ed25519 signatures hold, one over the package or its hash and one over
 * the trusted comment.
 */
#include "core/updater/update_signature.h"

#include "core/support/base64.h"

#include <algorithm>
#include <ranges>
#include <sodium.h>
#include <string>
#include <vector>

namespace tamsu {

namespace {

constexpr std::size_t algorithm_size = 2;
constexpr std::size_t key_id_size = 8;
constexpr std::string_view trusted_prefix = "trusted comment: ";

// Drops a carriage return from each line and the empty lines at the end, so "a\r\nb\n" gives "a"
// and "b". Empty lines in between stay and so upset the callers' line counts. The results are
// views: the text must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    for (auto const line : std::views::split(text, '\n')) {
        std::string_view view(line.begin(), line.end());
        if (view.ends_with('\r'))
            view.remove_suffix(1);
        lines.push_back(view);
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

bool sodium_ready() {
    // The static runs sodium_init once, even with several threads. It returns 1 when the library
    // was already initialised, so only a negative value is a failure.
    static bool const ready = sodium_init() >= 0;
    return ready;
}

// libsodium is given no signature length and reads crypto_sign_BYTES (64) bytes, so callers must
// have checked the size.
bool ed25519_holds(std::string_view signature, std::string_view message, UpdateKey const& key) {
    return crypto_sign_verify_detached(reinterpret_cast<unsigned char const*>(signature.data()),
                                       reinterpret_cast<unsigned char const*>(message.data()), message.size(),
                                       key.public_key.data()) == 0;
}

} // namespace

Result<UpdateKey> parse_update_key(std::string_view configured) {
    Error const malformed("the updater's public key is malformed");
    auto const file = decode_base64(configured);
    if (!file)
        return malformed;
    auto const lines = lines_of(*file);
    if (lines.size() != 2 || !lines[0].starts_with("untrusted comment:"))
        return malformed;
    auto const bytes = decode_base64(lines[1]);
    // 2 + 8 + 32 = 42 bytes. The exact size is what keeps the two copies below within the fixed
    // arrays of the key.
    if (!bytes || bytes->size() != algorithm_size + key_id_size + 32 || !bytes->starts_with("Ed"))
        return malformed;
    UpdateKey key;
    std::ranges::copy(bytes->substr(algorithm_size, key_id_size), key.id.begin());
    std::ranges::copy(bytes->substr(algorithm_size + key_id_size), key.public_key.begin());
    return key;
}

Result<void> verify_update_signature(std::string_view package, std::string_view signature,
                                     UpdateKey const& key) {
    Error const malformed("the update's signature is malformed");
    Error const mismatch("the update's signature does not match the package");
    if (!sodium_ready())
        return Error("the signature check is not available");
    auto const file = decode_base64(signature);
    if (!file)
        return malformed;
    auto const lines = lines_of(*file);
    if (lines.size() != 4 || !lines[0].starts_with("untrusted comment:") ||
        !lines[2].starts_with(trusted_prefix))
        return malformed;
    auto const signature_bytes = decode_base64(lines[1]);
    auto const global_signature = decode_base64(lines[3]);
    // 2 + 8 + 64 = 74 bytes for the package's signature; the one over the comment is a bare 64
    // bytes.
    if (!signature_bytes || signature_bytes->size() != algorithm_size + key_id_size + crypto_sign_BYTES ||
        !global_signature || global_signature->size() != crypto_sign_BYTES)
        return malformed;
    std::string_view const algorithm = std::string_view(*signature_bytes).substr(0, algorithm_size);
    if (algorithm != "Ed" && algorithm != "ED")
        return malformed;
    // The cast matters where char is signed: the byte 0x9C would be -100 there and never equal
    // 156. A matching id proves nothing yet; it only gives a different key its own error.
    if (!std::ranges::equal(std::string_view(*signature_bytes).substr(algorithm_size, key_id_size), key.id,
                            [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
        return Error("the update is signed with another key");
    std::string_view const package_signature =
        std::string_view(*signature_bytes).substr(algorithm_size + key_id_size);

    // "ED" signs the package's BLAKE2b-512 hash, so that large packages need not be held twice.
    std::string signed_message(package);
    if (algorithm == "ED") {
        // 64 bytes, the longest BLAKE2b output, made without a key.
        std::string hash(crypto_generichash_BYTES_MAX, '\0');
        crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(),
                           reinterpret_cast<unsigned char const*>(package.data()), package.size(), nullptr,
                           0);
        signed_message = std::move(hash);
    }
    if (!ed25519_holds(package_signature, signed_message, key))
        return mismatch;
    // The second signature covers the 64 raw bytes of the first one followed by the comment
    // without its prefix, which ties the comment to this very package.
    std::string const trusted =
        std::string(package_signature) + std::string(lines[2].substr(trusted_prefix.size()));
    if (!ed25519_holds(*global_signature, trusted, key))
        return mismatch;
    return {};
}

} // namespace tamsu
