#include "core/gateway/gateway_server.h"

#include "core/gateway/gateway_files.h"
#include "core/gateway/gateway_pass_through.h"
#include "core/gateway/gateway_upstream.h"
#include "core/gateway/gateway_v1.h"
#include "core/gateway/gateway_workers.h"
#include "core/support/utf8.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>

namespace tamsu {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t receive_size = 8192;
constexpr std::chrono::milliseconds accept_poll{100};
// Threads kept waiting for the next connection; more start, and end, as connections come at once.
constexpr std::size_t kept_workers = 8;
// A client that stops reading its reply loses its connection after this long without progress.
constexpr std::chrono::seconds send_timeout{30};

constexpr std::array web_asset_extensions = {"js",   "mjs",  "css",  "map",  "svg",  "png",  "jpg",
                                             "gif",  "ico",  "ttf",  "otf",  "txt",  "jpeg", "webp",
                                             "woff", "json", "wasm", "html", "woff2"};

constexpr std::array client_routes = {"live",    "runs",     "files",    "skills",
                                      "example", "projects", "settings", "notebooks"};

// The peer's address without its port: what one machine's connections have in common.
std::string peer_address(sockaddr_storage const& peer) {
    char text[INET6_ADDRSTRLEN] = {};
    void const* address = nullptr;
    if (peer.ss_family == AF_INET)
        address = &reinterpret_cast<sockaddr_in const&>(peer).sin_addr;
    else if (peer.ss_family == AF_INET6)
        address = &reinterpret_cast<sockaddr_in6 const&>(peer).sin6_addr;
    if (address == nullptr || ::inet_ntop(peer.ss_family, address, text, sizeof text) == nullptr)
        return {};
    return text;
}

// A client that vanishes without closing (a laptop that sleeps, a network that goes) is found
// within seconds: idle connections are probed, and data it never acknowledges ends the connection.
void find_vanished_clients(int socket) {
    int const on = 1;
    int const idle_seconds = 5;
    int const probe_interval_seconds = 2;
    int const probes = 3;
    unsigned const unacknowledged_ms = 15'000;
    ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle_seconds, sizeof idle_seconds);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &probe_interval_seconds, sizeof probe_interval_seconds);
    ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    ::setsockopt(socket, IPPROTO_TCP, TCP_USER_TIMEOUT, &unacknowledged_ms, sizeof unacknowledged_ms);
}

enum class Wait { Ready, Closed, TimedOut };

// Waits until the socket has bytes or the deadline passes.
Wait wait_readable(int socket, Clock::time_point deadline) {
    while (true) {
        auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Wait::TimedOut;
        pollfd wanted{socket, POLLIN, 0};
        int const ready = ::poll(&wanted, 1, static_cast<int>(std::min<std::int64_t>(left, 60'000)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Wait::Closed;
        if (ready > 0)
            return Wait::Ready;
    }
}

// A receive that gives up at the deadline: the count, 0 at the end of the stream, -1 on an error
// or when time ran out.
ssize_t receive_until(int socket, char* buffer, std::size_t size, Clock::time_point deadline) {
    while (true) {
        if (wait_readable(socket, deadline) != Wait::Ready)
            return -1;
        ssize_t const count = ::recv(socket, buffer, size, MSG_DONTWAIT);
        if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return count;
    }
}

enum class HeadOutcome { Read, Bad };

HeadOutcome read_head(int socket, GatewayHeadReader& reader, GatewayLimits const& limits) {
    auto const deadline = Clock::now() + limits.head_deadline;
    std::array<char, receive_size> buffer{};
    while (true) {
        ssize_t const count = receive_until(socket, buffer.data(), buffer.size(), deadline);
        if (count < 0)
            return HeadOutcome::Bad;
        auto const progress =
            count == 0 ? reader.end_of_stream()
                       : reader.add(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        if (progress == GatewayHeadReader::Progress::Bad)
            return HeadOutcome::Bad;
        if (progress == GatewayHeadReader::Progress::Done)
            return HeadOutcome::Read;
    }
}

// A chunked body is read to its last chunk, within the body's limit and deadline, or not at all.
bool read_chunked_body(int socket, GatewayHeadReader& reader, GatewayLimits const& limits,
                       std::string* into) {
    if (into != nullptr)
        into->clear();
    ChunkedBodyReader chunks(limits);
    std::string_view received = reader.rest();
    auto progress = chunks.add(received, into);
    auto const deadline = Clock::now() + limits.body_deadline;
    std::array<char, receive_size> buffer{};
    while (progress == ChunkedBodyReader::Progress::More) {
        ssize_t const count = receive_until(socket, buffer.data(), buffer.size(), deadline);
        if (count <= 0)
            return false;
        received = std::string_view(buffer.data(), static_cast<std::size_t>(count));
        progress = chunks.add(received, into);
    }
    return progress == ChunkedBodyReader::Progress::Done;
}

// Reads the body into `into` (when given) or discards it; false when it came short or late.
bool read_body(int socket, GatewayHeadReader& reader, GatewayLimits const& limits, std::string* into) {
    if (reader.framing() == GatewayHeadReader::Framing::Chunked)
        return read_chunked_body(socket, reader, limits, into);
    std::uint64_t const length = reader.body_length();
    std::string& already = reader.rest();
    std::size_t const from_buffer = static_cast<std::size_t>(std::min<std::uint64_t>(length, already.size()));
    if (into != nullptr) {
        into->reserve(static_cast<std::size_t>(length));
        into->assign(already, 0, from_buffer);
    }
    std::uint64_t remaining = length - from_buffer;
    auto const deadline = Clock::now() + limits.body_deadline;
    std::array<char, receive_size> buffer{};
    while (remaining > 0) {
        std::size_t const want = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
        ssize_t const count = receive_until(socket, buffer.data(), want, deadline);
        if (count <= 0)
            return false;
        if (into != nullptr)
            into->append(buffer.data(), static_cast<std::size_t>(count));
        remaining -= static_cast<std::uint64_t>(count);
    }
    return true;
}

// Our page's policy is its wall against what the page shows, so every page answer carries it.
std::string policy_header(WebClientFile const& file) {
    return file.content_security_policy ? "Content-Security-Policy: " + *file.content_security_policy + "\r\n"
                                        : std::string();
}

void serve_web_index(int socket, GatewayAssetLookup const& resolver) {
    auto const page = resolver ? resolver("index.html") : std::nullopt;
    if (!page) {
        write_http_response(socket, 503, "text/plain; charset=utf-8",
                            "This build carries no web client. The /v1 API is still served here.");
        return;
    }
    std::string const html = decode_utf8_lossy(page->bytes);
    send_all(socket, http_response_bytes(200, "text/html; charset=utf-8", html, policy_header(*page)));
}

void serve_web_asset(int socket, GatewayAssetLookup const& resolver, std::string_view path) {
    while (path.starts_with('/'))
        path.remove_prefix(1);
    auto const file = resolver ? resolver(path) : std::nullopt;
    if (!file) {
        write_json_error(socket, 404, "not found");
        return;
    }
    send_all(socket, http_response_bytes(200, file->content_type, file->bytes, policy_header(*file)));
}

bool is_client_route(std::string_view path) {
    while (path.starts_with('/'))
        path.remove_prefix(1);
    while (path.ends_with('/'))
        path.remove_suffix(1);
    std::string_view const first = path.substr(0, path.find('/'));
    return std::ranges::find(client_routes, first) != client_routes.end();
}

// After the reply: the client's unread bytes are read away first, as closing with them unread
// would reset the connection and could cost the client its reply.
void close_gently(UniqueFd socket) {
    ::shutdown(socket.get(), SHUT_WR);
    auto const deadline = Clock::now() + std::chrono::milliseconds(200);
    std::array<char, receive_size> discard{};
    for (int round = 0; round < 128; ++round) {
        if (receive_until(socket.get(), discard.data(), discard.size(), deadline) <= 0)
            break;
    }
}

void route_request(int socket, GatewayHeadReader& reader, GatewayContext& context, std::uint64_t connection) {
    GatewayRequest& request = reader.request();
    GatewayLimits const& limits = context.limits;
    if (reader.framing() == GatewayHeadReader::Framing::Unreadable || reader.body_length() > limits.max_body)
        return write_json_error(socket, 400, "bad request");

    // Routes that need no credential take no body either: it is read away unkept.
    auto const without_body = [&]() {
        if (!read_body(socket, reader, limits, nullptr)) {
            write_json_error(socket, 400, "bad request");
            return false;
        }
        return true;
    };
    // Streams stay open, so they take slots of their own kind.
    auto const normalised = normalise_forward_path(request.path);
    auto const use = is_stream_request(request.method, normalised ? normalised->decoded : request.path)
                         ? GatewayAdmission::Use::Stream
                         : GatewayAdmission::Use::Short;
    // The credential is checked before the body is taken, so a stranger costs no memory.
    auto const authorised_with_body = [&]() {
        if (!check_gateway_auth(request, context.auth->token())) {
            write_json_error(socket, 401, "unauthorized");
            return false;
        }
        if (!context.admission->promote(connection, use, limits.slot_wait)) {
            write_json_error(socket, 503, "too many connections");
            return false;
        }
        if (context.auth->read_only() && request.method != "GET") {
            write_json_error(socket, 403, "token is read-only");
            return false;
        }
        if (!read_body(socket, reader, limits, &request.body)) {
            write_json_error(socket, 400, "bad request");
            return false;
        }
        return true;
    };

    std::string_view const path = request.path;
    bool const get = request.method == "GET";
    if ((get || request.method == "HEAD") && path == "/v1/health") {
        constexpr std::string_view health = R"({"ok":true,"service":"veyra-gateway"})";
        if (without_body())
            send_all(socket, get ? http_response_bytes(200, json_content_type, health)
                                 : http_response_head(200, json_content_type, health.size()));
        return;
    }
    if (get && path == "/v1/fs/read") {
        if (auto const ticket = query_param(request.query, "ticket")) {
            if (without_body())
                serve_ticket_read(socket, context, *ticket);
            return;
        }
    }
    if (path.size() >= 4 && path.starts_with("/v1/")) {
        if (authorised_with_body())
            route_gateway_v1(socket, request, context, path.substr(4));
        return;
    }
    if (get) {
        if (path == "/" || path == "/index.html") {
            if (without_body())
                serve_web_index(socket, context.asset_resolver);
            return;
        }
        if (is_web_asset_path(path)) {
            if (without_body())
                serve_web_asset(socket, context.asset_resolver, path);
            return;
        }
        if (is_client_route(path)) {
            if (without_body())
                serve_web_index(socket, context.asset_resolver);
            return;
        }
    }
    if (authorised_with_body())
        forward_to_agent_server(socket, request, context);
}

} // namespace

bool is_web_asset_path(std::string_view path) {
    if (path.size() >= 8 && path.starts_with("/assets/"))
        return true;
    std::string_view const name = path.substr(path.rfind('/') + 1);
    std::size_t const dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    return std::ranges::find(web_asset_extensions, name.substr(dot + 1)) != web_asset_extensions.end();
}

void handle_gateway_connection(UniqueFd socket, std::shared_ptr<GatewayContext> const& context,
                               std::uint64_t connection) {
    timeval const sending{static_cast<time_t>(send_timeout.count()), 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &sending, sizeof sending);
    // A relayed answer goes out in pieces as it arrives (the head, then each event); waiting for
    // the previous piece's acknowledgement before sending a small one would delay every event.
    int const no_delay = 1;
    ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &no_delay, sizeof no_delay);
    find_vanished_clients(socket.get());
    GatewayHeadReader reader(context->limits);
    if (read_head(socket.get(), reader, context->limits) == HeadOutcome::Bad)
        write_json_error(socket.get(), 400, "bad request");
    else
        route_request(socket.get(), reader, *context, connection);
    context->admission->leave(connection);
    close_gently(std::move(socket));
}

void gateway_accept_loop(UniqueFd listener, std::shared_ptr<GatewayContext> context) {
    GatewayWorkers workers(context, kept_workers);
    while (!context->stop.load()) {
        pollfd wanted{listener.get(), POLLIN, 0};
        int const ready = ::poll(&wanted, 1, static_cast<int>(accept_poll.count()));
        if (ready <= 0)
            continue;
        sockaddr_storage peer{};
        socklen_t peer_length = sizeof peer;
        UniqueFd socket(
            ::accept4(listener.get(), reinterpret_cast<sockaddr*>(&peer), &peer_length, SOCK_CLOEXEC));
        if (!socket) {
            // Out of descriptors the listener stays ready: wait a little rather than spin.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            continue;
        }
        std::uint64_t const connection = context->admission->admit(socket.get(), peer_address(peer));
        // No thread for it: the connection closes unanswered.
        if (!workers.serve(std::move(socket), connection))
            context->admission->leave(connection);
    }
}

} // namespace tamsu
