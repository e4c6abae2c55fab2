#include "core/support/base64.h"

#include <algorithm>
#include <openssl/evp.h>

namespace tamsu {

std::string encode_base64(std::string_view bytes) {
    // The encoder takes an int length, so large inputs go through in whole groups of three.
    constexpr std::size_t chunk = 3 * 1024 * 1024;
    std::string encoded((bytes.size() + 2) / 3 * 4, '\0');
    auto* out = reinterpret_cast<unsigned char*>(encoded.data());
    while (!bytes.empty()) {
        std::size_t const taken = std::min(bytes.size(), chunk);
        // Writes a terminating zero after the text, which lands on the string's own terminator
        // at the very end.
        int const written = EVP_EncodeBlock(out, reinterpret_cast<unsigned char const*>(bytes.data()),
                                            static_cast<int>(taken));
        out += written;
        bytes.remove_prefix(taken);
    }
    return encoded;
}

} // namespace tamsu
