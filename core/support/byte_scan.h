#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tamsu {

// Sixteen bytes looked at at once, for scans over every byte of a long text (a relayed answer's
// strings): a byte at a time, such a scan cost more than the rest of the relay.
using ByteBlock = unsigned char __attribute__((vector_size(16)));
// Per lane, all ones where a byte stops the scan.
using ByteMask = signed char __attribute__((vector_size(16)));

// The index of the first byte from `from` where `stops` marks a lane, or the text's size.
template <typename Stops> std::size_t find_stop(std::string_view text, std::size_t from, Stops const& stops) {
    static_assert(std::endian::native == std::endian::little);
    auto const first_marked = [](ByteMask const& marks) -> std::size_t {
        std::uint64_t halves[2];
        std::memcpy(halves, &marks, sizeof halves);
        if (halves[0] != 0)
            return static_cast<std::size_t>(std::countr_zero(halves[0])) / 8;
        if (halves[1] != 0)
            return 8 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 8;
        return 16;
    };
    for (; from + 16 <= text.size(); from += 16) {
        ByteBlock block;
        std::memcpy(&block, text.data() + from, sizeof block);
        if (std::size_t const lane = first_marked(stops(block)); lane < 16)
            return from + lane;
    }
    if (from >= text.size())
        return text.size();
    ByteBlock block{};
    std::memcpy(&block, text.data() + from, text.size() - from);
    return std::min(from + first_marked(stops(block)), text.size());
}

} // namespace tamsu
