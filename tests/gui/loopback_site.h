#pragma once

#include <algorithm>
#include <arpa/inet.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tamsu::platform {

// A web site on loopback, of another origin than our pages, as the preview server and the agent
// server are: it serves fixed pages and notes every path asked for. A page answers cross-origin
// reads only for the origin it names, as those servers answer for our page alone.
class LoopbackSite {
  public:
    // With `allowed_origin` left empty the response has no Access-Control-Allow-Origin header, so
    // a browser keeps the body from scripts of other origins.
    struct Page {
        std::string content_type;
        std::string body;
        std::string allowed_origin = {};
    };

    explicit LoopbackSite(std::map<std::string, Page> pages) : m_pages(std::move(pages)) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // `sin_port` stays 0, which lets the system pick a free port at bind; getsockname then
        // tells which one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, when the port is known and all members exist, since the thread uses them
        // at once.
        m_thread = std::thread([this] { serve(); });
    }
    LoopbackSite(LoopbackSite const&) = delete;
    LoopbackSite& operator=(LoopbackSite const&) = delete;
    ~LoopbackSite() {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        // The accept thread alone adds to `m_connections`, so once it has ended the list can be
        // walked without a lock.
        m_thread.join();
        for (auto& connection : m_connections)
            connection.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

    std::vector<std::string> paths() const {
        std::lock_guard lock(m_mutex);
        return m_paths;
    }

    bool was_asked_for(std::string const& path) const {
        auto const asked = paths();
        return std::ranges::find(asked, path) != asked.end();
    }

  private:
    // Each connection on a thread of its own: the browser may open one and send nothing on it.
    void serve() {
        for (;;) {
            int const connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                return;
            m_connections.emplace_back([this, connection] { answer(connection); });
        }
    }

    void answer(int connection) {
        // A silent connection gives up its read after five seconds; without the limit the
        // destructor could wait on it forever.
        timeval const limit{.tv_sec = 5, .tv_usec = 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string request(8192, '\0');
        auto const received = ::read(connection, request.data(), request.size());
        // End of stream, an error and the timeout all leave an empty request, which is closed
        // below with no path noted.
        request.resize(received > 0 ? static_cast<std::size_t>(received) : 0);
        // "GET /path HTTP/1.1"
        auto const path_start = request.find(' ');
        if (path_start == std::string::npos) {
            ::close(connection);
            return;
        }
        // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 6 - 3 - 1 = 2
        // characters from 4: "/a".
        std::string const path =
            request.substr(path_start + 1, request.find(' ', path_start + 1) - path_start - 1);
        {
            // Noted before the answer goes out, and for paths without a page too, so a script can
            // report by fetching a path that gets a 404.
            std::lock_guard lock(m_mutex);
            m_paths.push_back(path);
        }
        auto const page = m_pages.find(path);
        std::string const status = page != m_pages.end() ? "200 OK" : "404 Not Found";
        Page const answer = page != m_pages.end() ? page->second : Page{"text/plain", "not found"};
        std::string const allowed = answer.allowed_origin.empty()
                                        ? std::string()
                                        : "\r\nAccess-Control-Allow-Origin: " + answer.allowed_origin;
        std::string const response = "HTTP/1.1 " + status + "\r\nContent-Type: " + answer.content_type +
                                     allowed + "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                                     "\r\nConnection: close\r\n\r\n" + answer.body;
        (void)!::write(connection, response.data(), response.size());
        ::close(connection);
    }

    std::map<std::string, Page> m_pages;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::vector<std::thread> m_connections;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_paths;
};

// A loopback port that nothing listens on.
inline int closed_port() {
    // Bound but never set to listen, and closed before the return: only the number is kept.
    int const probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

} // namespace tamsu::platform
