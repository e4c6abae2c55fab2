#include "core/support/base64.h"

#include <algorithm>
#include <cstdint>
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

namespace {

// The value of a symbol of the standard alphabet, or -1.
int symbol_value(unsigned char symbol) {
    if (symbol >= 'A' && symbol <= 'Z')
        return symbol - 'A';
    if (symbol >= 'a' && symbol <= 'z')
        return symbol - 'a' + 26;
    if (symbol >= '0' && symbol <= '9')
        return symbol - '0' + 52;
    if (symbol == '+')
        return 62;
    if (symbol == '/')
        return 63;
    return -1;
}

bool is_skipped_blank(unsigned char symbol) {
    return symbol == '\t' || symbol == '\n' || symbol == '\f' || symbol == '\r' || symbol == ' ';
}

} // namespace

Result<std::string> decode_base64(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int bit_count = 0;
    for (unsigned char const symbol : text) {
        if (is_skipped_blank(symbol))
            continue;
        if (symbol == '=')
            break;
        int const value = symbol_value(symbol);
        if (value < 0)
            return Error("invalid base64");
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            decoded.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
        }
    }
    // Bits left over from an incomplete group carry no byte and are not checked.
    return decoded;
}

} // namespace tamsu
