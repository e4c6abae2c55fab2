#pragma once

#include "core/support/result.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tamsu {

// The public key that update packages must be signed with, in the minisign format: the
// configuration holds the base64 of the key file (an untrusted comment line, then the base64 of
// the algorithm "Ed", the 8-byte key id and the 32-byte Ed25519 public key).
struct UpdateKey {
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 32> public_key{};
};

Result<UpdateKey> parse_update_key(std::string_view configured);

// Checks a package against its signature, given as the manifest gives it: the base64 of a
// minisign signature file. Both the package's signature (over the package, or over its
// BLAKE2b-512 hash for the algorithm "ED") and the signature over the trusted comment must hold.
// Errors: "the update's signature is malformed", "the update is signed with another key",
// "the update's signature does not match the package".
Result<void> verify_update_signature(std::string_view package, std::string_view signature,
                                     UpdateKey const& key);

} // namespace tamsu
