// The event streams' own HTTP client against a fake agent server on an ephemeral loopback port that
// sends exactly the bytes of each case.
#include "core/gateway/upstream_stream.h"

#include <arpa/inet.h>
#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tamsu {
namespace {

using namespace std::chrono_literals;

// Answers one connection: reads its request head, sends the pieces one send each, then closes,
// holds the connection until the client closes it (or the test ends), or repeats the last piece
// until the client goes.
class ScriptedUpstream {
  public:
    enum class Then { Close, Hold, RepeatLast };

    ScriptedUpstream(std::vector<std::string> pieces, Then then) : m_pieces(std::move(pieces)), m_then(then) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedUpstream() {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    ScriptedUpstream(ScriptedUpstream const&) = delete;
    ScriptedUpstream& operator=(ScriptedUpstream const&) = delete;

    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::string request() const {
        std::lock_guard const guard(m_lock);
        return m_request;
    }

  private:
    // Waits for `events` unless the test ends first.
    bool wait(int socket, short events) const {
        while (!m_stop) {
            pollfd wanted{socket, events, 0};
            if (::poll(&wanted, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void serve() {
        if (!wait(m_listener, POLLIN))
            return;
        int const client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        int const one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && wait(client, POLLIN)) {
            ssize_t const count = ::recv(client, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            head.append(buffer, static_cast<std::size_t>(count));
        }
        {
            std::lock_guard const guard(m_lock);
            m_request = head;
        }
        bool open = true;
        for (auto const& piece : m_pieces)
            open = open && ::send(client, piece.data(), piece.size(), MSG_NOSIGNAL) >= 0;
        while (open && m_then == Then::RepeatLast && wait(client, POLLOUT))
            open = ::send(client, m_pieces.back().data(), m_pieces.back().size(), MSG_NOSIGNAL) >= 0;
        if (m_then == Then::Hold) {
            // Until the client closes its side.
            while (wait(client, POLLIN) && ::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
        }
        ::close(client);
    }

    std::vector<std::string> m_pieces;
    Then m_then;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::string m_request;
    std::thread m_thread;
};

UpstreamStreamRequest request_to(ScriptedUpstream const& upstream) {
    return {.base_url = upstream.base_url(),
            .target = "/global/event?directory=%2Fw",
            .password = "secret",
            .head_limit = 500ms,
            .idle_limit = 500ms};
}

StreamWatch const unwatched{-1, [] { return false; }};

TEST(UpstreamStream, sends_its_request_with_the_agent_servers_credentials) {
    ScriptedUpstream upstream({"HTTP/1.1 204 No Content\r\n\r\n"}, ScriptedUpstream::Then::Close);
    auto const stream = UpstreamStream::open(request_to(upstream), unwatched);
    ASSERT_TRUE(stream) << stream.error().text();
    EXPECT_EQ(stream->head().status, 204);
    EXPECT_EQ(upstream.request(),
              "GET /global/event?directory=%2Fw HTTP/1.1\r\nHost: " + upstream.base_url().substr(7) +
                  "\r\nAuthorization: Basic b3BlbmNvZGU6c2VjcmV0\r\nAccept: */*\r\n"
                  "Connection: close\r\n\r\n");
}

TEST(UpstreamStream, a_head_that_is_huge_never_ends_or_never_comes_is_cut_off_with_a_clear_error) {
    struct Case {
        std::string name;
        std::vector<std::string> pieces;
        ScriptedUpstream::Then then;
        std::string error;
    };
    Case const cases[] = {
        {"closed before its head",
         {"HTTP/1.1 200 OK\r\nContent-"},
         ScriptedUpstream::Then::Close,
         "the agent server closed the connection before its answer"},
        {"closed at once",
         {},
         ScriptedUpstream::Then::Close,
         "the agent server closed the connection before its answer"},
        {"endless header lines",
         {"HTTP/1.1 200 OK\r\n", "X-Pad: " + std::string(1000, 'a') + "\r\n"},
         ScriptedUpstream::Then::RepeatLast,
         "the answer's head is too large"},
        {"one endless line",
         {"HTTP/1.1 200 OK\r\nX-Pad: ", std::string(4096, 'a')},
         ScriptedUpstream::Then::RepeatLast,
         "the answer's head is too large"},
        {"a head that stops half-way",
         {"HTTP/1.1 200 OK\r\n"},
         ScriptedUpstream::Then::Hold,
         "the answer's head took too long"},
        {"endless interim heads",
         {"HTTP/1.1 100 Continue\r\n\r\n"},
         ScriptedUpstream::Then::RepeatLast,
         "the answer's head is too large"},
        {"not HTTP", {"SSH-2.0-x\r\n\r\n"}, ScriptedUpstream::Then::Close, "malformed answer head"},
        {"an unknown transfer coding",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n"},
         ScriptedUpstream::Then::Close,
         "malformed answer head"},
    };
    for (auto const& [name, pieces, then, error] : cases) {
        ScriptedUpstream upstream(pieces, then);
        auto const stream = UpstreamStream::open(request_to(upstream), unwatched);
        ASSERT_FALSE(stream) << name;
        EXPECT_EQ(stream.error().text(), error) << name;
    }
}

TEST(UpstreamStream, connects_to_nothing_but_a_loopback_address) {
    for (std::string const base : {"http://10.0.0.1:80", "https://127.0.0.1:1", "http://localhost:1",
                                   "http://127.0.0.1:x", "127.0.0.1:1"}) {
        auto const stream = UpstreamStream::open(
            {.base_url = base, .target = "/event", .password = "p", .max_head = 16384}, unwatched);
        ASSERT_FALSE(stream) << base;
        EXPECT_EQ(stream.error().text(), "the agent server is not on loopback") << base;
    }
}

TEST(UpstreamStream, a_wait_ends_when_the_gateway_says_so) {
    ScriptedUpstream upstream({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "5\r\nhello\r\n"},
                              ScriptedUpstream::Then::Hold);
    UpstreamStreamRequest request = request_to(upstream);
    request.head_limit = request.idle_limit = 60s;
    std::atomic<bool> told = false;
    StreamWatch const watch{-1, [&told] { return told.load(); }};
    auto stream = UpstreamStream::open(request, watch);
    ASSERT_TRUE(stream) << stream.error().text();
    auto const relayed = stream->relay_body(
        [&told](std::string_view bytes) {
            EXPECT_EQ(bytes, "hello");
            told = true;
            return true;
        },
        watch);
    ASSERT_FALSE(relayed);
    EXPECT_EQ(relayed.error().text(), stream_told_to_end);
}

TEST(UpstreamStream, passes_the_body_on_without_its_transfer_coding) {
    struct Case {
        std::string name;
        std::vector<std::string> pieces;
        ScriptedUpstream::Then then;
        std::optional<std::uint64_t> length;
        std::string body;
        std::string error;
    };
    std::string const chunked_head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                                     "Transfer-Encoding: chunked\r\n\r\n";
    Case const cases[] = {
        {"chunks split anywhere",
         {chunked_head + "9\r\ndata: a", "\n\n\r", "\n1", "0;x=y\r\ndata: b\n\n0123456\r\n0\r\nT: 1\r\n\r\n"},
         ScriptedUpstream::Then::Hold,
         std::nullopt,
         "data: a\n\ndata: b\n\n0123456",
         ""},
        {"an interim head first",
         {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", "lo and more"},
         ScriptedUpstream::Then::Hold,
         5,
         "hello",
         ""},
        {"a body that ends with the connection",
         {"HTTP/1.1 200 OK\r\n\r\nab", "cd"},
         ScriptedUpstream::Then::Close,
         std::nullopt,
         "abcd",
         ""},
        {"a length cut short",
         {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"},
         ScriptedUpstream::Then::Close,
         10,
         "abc",
         "the answer ended early"},
        {"a chunked body cut short",
         {chunked_head + "5\r\nab"},
         ScriptedUpstream::Then::Close,
         std::nullopt,
         "ab",
         "the answer ended early"},
        {"a bad chunk size",
         {chunked_head + "zz\r\n"},
         ScriptedUpstream::Then::Close,
         std::nullopt,
         "",
         "malformed chunk"},
        {"an endless chunk size line",
         {chunked_head + "1", "0"},
         ScriptedUpstream::Then::RepeatLast,
         std::nullopt,
         "",
         "malformed chunk"},
        {"a silent stream",
         {chunked_head + "2\r\nok\r\n"},
         ScriptedUpstream::Then::Hold,
         std::nullopt,
         "ok",
         "the agent server sent nothing for too long"},
    };
    for (auto const& [name, pieces, then, length, body, error] : cases) {
        ScriptedUpstream upstream(pieces, then);
        auto stream = UpstreamStream::open(request_to(upstream), unwatched);
        ASSERT_TRUE(stream) << name << ": " << stream.error().text();
        EXPECT_EQ(stream->head().status, 200) << name;
        EXPECT_EQ(stream->head().length, length) << name;
        std::string received;
        auto const relayed = stream->relay_body(
            [&received](std::string_view bytes) {
                received += bytes;
                return true;
            },
            unwatched);
        EXPECT_EQ(received, body) << name;
        EXPECT_EQ(relayed ? "" : relayed.error().text(), error) << name;
    }
}

} // namespace
} // namespace tamsu
