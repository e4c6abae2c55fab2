#include "core/web_images/public_address.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>

namespace tamsu {

namespace {

struct Ipv4Block {
    std::uint32_t network;
    int prefix;
};

// Everything that is not routed on the public internet, or that names this machine or its LAN.
constexpr std::array<Ipv4Block, 15> non_public_ipv4{{
    {0x00000000, 8},  // "this network"
    {0x0A000000, 8},  // private
    {0x64400000, 10}, // shared (carrier-grade NAT)
    {0x7F000000, 8},  // loopback
    {0xA9FE0000, 16}, // link-local
    {0xAC100000, 12}, // private
    {0xC0000000, 24}, // protocol assignments
    {0xC0000200, 24}, // documentation
    {0xC0586300, 24}, // 6to4 relay anycast
    {0xC0A80000, 16}, // private
    {0xC6120000, 15}, // benchmarking
    {0xC6336400, 24}, // documentation
    {0xCB007100, 24}, // documentation
    {0xE0000000, 4},  // multicast
    {0xF0000000, 4},  // reserved and broadcast
}};

bool is_public_ipv4(std::uint32_t host_order) {
    for (auto const& block : non_public_ipv4) {
        std::uint32_t const mask = ~std::uint32_t{0} << (32 - block.prefix);
        if ((host_order & mask) == block.network)
            return false;
    }
    return true;
}

std::uint32_t ipv4_at(unsigned char const* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

bool is_public_ipv6(unsigned char const* bytes) {
    constexpr std::array<unsigned char, 12> mapped_prefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(bytes, mapped_prefix.data(), mapped_prefix.size()) == 0)
        return is_public_ipv4(ipv4_at(bytes + 12));
    // NAT64 hands the embedded IPv4 address on as it is.
    constexpr std::array<unsigned char, 12> nat64_prefix{0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0};
    if (std::memcmp(bytes, nat64_prefix.data(), nat64_prefix.size()) == 0)
        return is_public_ipv4(ipv4_at(bytes + 12));
    // Only global unicast (2000::/3) is routed publicly; loopback, unique-local, link-local and
    // multicast lie outside it.
    return (bytes[0] & 0xE0) == 0x20;
}

} // namespace

bool is_public_address(sockaddr const* address, socklen_t length) {
    if (address == nullptr)
        return false;
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in ipv4{};
        std::memcpy(&ipv4, address, sizeof ipv4);
        return is_public_ipv4(ntohl(ipv4.sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 ipv6{};
        std::memcpy(&ipv6, address, sizeof ipv6);
        return is_public_ipv6(ipv6.sin6_addr.s6_addr);
    }
    return false;
}

} // namespace tamsu
