#include "core/workspace/preview_token.h"

#include "core/support/hashing.h"
#include "core/support/hex.h"

#include <span>

namespace tamsu {

std::string preview_root_token(std::string_view secret, std::string_view code) {
    std::string material(secret);
    // The secret has a fixed length, so no two codes give the same material.
    material += '/';
    material += code;
    auto const digest = sha256(material);
    // Half of the digest: as long as the secret, and no state to extend the hash from.
    return lower_hex(std::span(digest).first(16));
}

} // namespace tamsu
