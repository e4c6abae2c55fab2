#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace tamsu {

// A decimal number without sign, with an optional leading "+", that fits T; nothing else reads.
template <typename T> std::optional<T> parse_unsigned(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    T value{};
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace tamsu
