#pragma once

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tamsu::testing {

// Stands in for the maker's web service and the hosts it may redirect to: a loopback HTTP server
// on its own thread that answers every request with one fixed response (or the n-th request with
// the n-th of a list, the last repeating), after an optional delay, and records what it was sent.
class LocalHttpServer {
  public:
    struct Response {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};
        // Sent as the Location header when not empty, for redirects.
        std::string location = {};
        // Announces the whole body but sends only its first half: a connection lost half-way.
        bool cut_short = false;
        // The head goes at once and the body this long after it: an answer slow to say anything.
        std::chrono::milliseconds body_delay{0};
        // With body_delay: this many of the body's bytes go with the head, the rest after the delay.
        std::size_t early_body = 0;
        // Further head lines, each ended by CR LF.
        std::string headers = {};
        std::string content_type = "application/json";
    };

    explicit LocalHttpServer(Response response)
        : LocalHttpServer(std::vector<Response>{std::move(response)}) {}

    // `host` is a loopback address such as "127.0.0.2", another host for redirects; port 0 lets
    // the system choose one.
    explicit LocalHttpServer(std::vector<Response> responses, std::string host = "127.0.0.1",
                             std::uint16_t port = 0)
        : m_responses(std::move(responses)), m_host(std::move(host)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, m_host.c_str(), &address.sin_addr);
        m_bound = ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::listen(m_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    LocalHttpServer(LocalHttpServer const&) = delete;
    LocalHttpServer& operator=(LocalHttpServer const&) = delete;
    ~LocalHttpServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    std::string base_url() const { return "http://" + m_host + ":" + std::to_string(m_port); }
    std::uint16_t port() const { return m_port; }
    // False when the address or port was taken.
    bool bound() const { return m_bound; }

    // Answers from the next request on; for servers that redirect to each other.
    void set_responses(std::vector<Response> responses) {
        std::lock_guard lock(m_mutex);
        m_responses = std::move(responses);
    }

    // The head (request line and headers) of every request so far.
    std::vector<std::string> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    // The body of every request so far, as far as its Content-Length announced it.
    std::vector<std::string> bodies() const {
        std::lock_guard lock(m_mutex);
        return m_bodies;
    }

  private:
    void serve() {
        while (!m_stop) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            int const client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            ssize_t const got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        std::size_t const head_end = head.find("\r\n\r\n");
        std::string body = head.substr(head_end + 4);
        std::size_t const length = announced_length(head.substr(0, head_end));
        while (body.size() < length) {
            ssize_t const got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            body.append(buffer, static_cast<std::size_t>(got));
        }
        Response response;
        {
            std::lock_guard lock(m_mutex);
            response = m_responses[std::min(m_requests.size(), m_responses.size() - 1)];
            m_requests.push_back(head.substr(0, head_end));
            m_bodies.push_back(std::move(body));
        }
        wait_unless_stopped(response.delay);
        std::string const location =
            (response.location.empty() ? std::string() : "Location: " + response.location + "\r\n") +
            response.headers;
        std::string const reply_head = "HTTP/1.1 " + std::to_string(response.status) + " Status\r\n" +
                                       location + "Content-Type: " + response.content_type +
                                       "\r\nContent-Length: " + std::to_string(response.body.size()) +
                                       "\r\nConnection: close\r\n\r\n";
        std::string const reply_body =
            response.cut_short ? response.body.substr(0, response.body.size() / 2) : response.body;
        if (response.body_delay.count() > 0) {
            std::size_t const early = std::min(response.early_body, reply_body.size());
            std::string const first = reply_head + reply_body.substr(0, early);
            ::send(client, first.data(), first.size(), MSG_NOSIGNAL);
            wait_unless_stopped(response.body_delay);
            ::send(client, reply_body.data() + early, reply_body.size() - early, MSG_NOSIGNAL);
            return;
        }
        std::string const reply = reply_head + reply_body;
        ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    // Waits in small steps so that stopping the server is never held up by a long delay.
    void wait_unless_stopped(std::chrono::milliseconds delay) const {
        auto const until = std::chrono::steady_clock::now() + delay;
        while (!m_stop && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    static std::size_t announced_length(std::string const& head) {
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::size_t const at = lower.find("\r\ncontent-length:");
        return at == std::string::npos ? 0 : std::stoul(lower.substr(at + 17));
    }

    std::vector<Response> m_responses;
    std::string m_host;
    bool m_bound = false;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::vector<std::string> m_bodies;
    std::thread m_thread;
};

} // namespace tamsu::testing
