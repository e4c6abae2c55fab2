#include "core/support/path_segments.h"

#include "core/support/hex.h"

namespace tamsu {

namespace {

bool stands_plainly(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

std::string percent_encode(std::string_view piece) {
    constexpr char hex_digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(piece.size());
    for (char const character : piece) {
        auto const byte = static_cast<unsigned char>(character);
        if (stands_plainly(byte)) {
            encoded.push_back(character);
        } else {
            encoded.push_back('%');
            encoded.push_back(hex_digits[byte >> 4]);
            encoded.push_back(hex_digits[byte & 0x0F]);
        }
    }
    return encoded;
}

} // namespace

std::optional<std::string> PathSegments::next_split_field() {
    if (m_done)
        return std::nullopt;
    std::size_t const slash = m_rest.find('/');
    std::string_view const piece = m_rest.substr(0, slash);
    if (slash == std::string_view::npos)
        m_done = true;
    else
        m_rest.remove_prefix(slash + 1);
    return percent_encode(piece);
}

std::string encode_path_segments(std::string_view path) {
    PathSegments segments(path);
    std::string joined;
    bool first = true;
    while (auto piece = segments.next_split_field()) {
        if (!first)
            joined.push_back('/');
        joined += *piece;
        first = false;
    }
    return joined;
}

std::string decode_path_escapes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '%' && index + 2 < text.size()) {
            auto const high = hex_digit_value(text[index + 1]);
            auto const low = hex_digit_value(text[index + 2]);
            if (high && low) {
                bytes.push_back(static_cast<char>(*high * 16 + *low));
                index += 2;
                continue;
            }
        }
        bytes.push_back(text[index]);
    }
    return bytes;
}

} // namespace tamsu
