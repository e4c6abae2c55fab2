#pragma once

#include "core/support/unique_fd.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>

namespace tamsu::testing {

// A bare TCP client for a server on 127.0.0.1: it sends exactly the bytes it is given, so
// tests can send what no well-behaved client would.
// From 127.0.0.1, or from another loopback address (host byte order), as another machine would.
inline UniqueFd connect_loopback(std::uint16_t port, std::uint32_t from = INADDR_LOOPBACK) {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (from != INADDR_LOOPBACK) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(from);
        if (::bind(socket.get(), reinterpret_cast<sockaddr const*>(&source), sizeof source) != 0)
            return {};
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0)
        return {};
    return socket;
}

inline bool send_bytes(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t const sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Everything the server sends until it closes, or until `limit` passes.
inline std::string read_until_closed(int socket, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    std::string received;
    auto const deadline = std::chrono::steady_clock::now() + limit;
    char buffer[8192];
    while (true) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return received;
        pollfd wanted{socket, POLLIN, 0};
        if (::poll(&wanted, 1, static_cast<int>(left.count())) <= 0)
            return received;
        ssize_t const count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0)
            return received;
        received.append(buffer, static_cast<std::size_t>(count));
    }
}

// One whole exchange: the request as given, the reply until the server closes.
inline std::string raw_exchange(std::uint16_t port, std::string_view request,
                                std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    UniqueFd socket = connect_loopback(port);
    if (!socket || !send_bytes(socket.get(), request))
        return {};
    return read_until_closed(socket.get(), limit);
}

// The status code of a reply, 0 when there is none.
inline int reply_status(std::string_view reply) {
    if (!reply.starts_with("HTTP/1.1 ") || reply.size() < 12)
        return 0;
    return std::stoi(std::string(reply.substr(9, 3)));
}

inline std::string reply_body(std::string_view reply) {
    std::size_t const end = reply.find("\r\n\r\n");
    return end == std::string_view::npos ? std::string() : std::string(reply.substr(end + 4));
}

inline std::string reply_head(std::string_view reply) {
    return std::string(reply.substr(0, reply.find("\r\n\r\n")));
}

} // namespace tamsu::testing
