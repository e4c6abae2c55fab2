#include "app/preview_connections.h"

#include "core/support/files.h"
#include "core/support/hashing.h"
#include "core/support/page_origin.h"
#include "core/support/usable_cores.h"
#include "core/workspace/kept_data_folder.h"
#include "core/workspace/kept_location.h"
#include "core/workspace/locations.h"
#include "core/workspace/mime_table.h"
#include "core/workspace/preview_policy.h"
#include "core/workspace/preview_request.h"
#include "core/workspace/preview_root.h"
#include "core/workspace/preview_token.h"
#include "core/workspace/root_scope.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/openat2.h>
#include <list>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <ranges>
#include <sys/epoll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <vector>

namespace tamsu {

namespace {

using Clock = std::chrono::steady_clock;

// Connections open at once, shared out evenly among the threads. Descriptors are the one resource
// a flood of connections could exhaust; slow clients hold no thread.
constexpr unsigned max_open_connections = 512;
constexpr unsigned max_threads = 8;
constexpr int events_per_wait = 64;

// A file that a workspace page names is another origin's content: it runs without access to the
// server's origin (so its scripts cannot read other files through the token), sends nothing to any
// address, and is never taken for a type other than the one sent. Our own page alone may read it
// across origins; a frame's document, whose origin is its own, may not.
std::string const file_answer_guards =
    "Content-Security-Policy: " + previewed_file_policy(PreviewScripts::Run) +
    "\r\nX-Content-Type-Options: nosniff\r\n" +
    "Access-Control-Allow-Origin: " + std::string(desktop_page_origin) +
    "\r\nAccess-Control-Expose-Headers: Content-Range, Accept-Ranges\r\n";

// What one request is answered with: the head (with a short body), then `count` bytes of the
// file from `offset`.
struct Answer {
    std::string head;
    UniqueFd file;
    off_t offset = 0;
    std::uint64_t count = 0;
};

Answer plain_answer(std::string_view status, std::string_view body, bool head_only) {
    Answer answer;
    answer.head = "HTTP/1.1 " + std::string(status) +
                  "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                  "\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
    if (!head_only)
        answer.head += body;
    return answer;
}

Answer not_found(bool head_only) {
    return plain_answer("404 Not Found", "not found", head_only);
}

Answer read_failed(bool head_only) {
    return plain_answer("500 Internal Server Error", "read failed", head_only);
}

// Our page asks before it reads a range across origins; no file is named or opened for it.
Answer preflight_answer() {
    Answer answer;
    answer.head =
        "HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: " + std::string(desktop_page_origin) +
        "\r\nAccess-Control-Allow-Methods: GET, HEAD\r\nAccess-Control-Allow-Headers: Range\r\n"
        "Access-Control-Max-Age: 600\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    return answer;
}

// The state that all threads of one server share.
struct Server {
    UniqueFd listener;
    std::shared_ptr<PreviewContext const> context;
    KeptLocation workspace{locate_active_workspace};
    KeptDataFolder data_folder;
    // The workspace root's token, asked for in nearly every request: the secret never changes.
    std::string workspace_token;
};

std::string root_token(std::string_view code, Server const& server) {
    return code == "w" ? server.workspace_token : preview_root_token(server.context->token, code);
}

std::optional<std::filesystem::path> lookup_preview_root(std::string_view code, Server& server) {
    PreviewContext const& context = *server.context;
    if (code == "w") {
        auto folder = server.workspace.folder(*context.env);
        if (!folder)
            return std::nullopt;
        return std::move(*folder);
    }
    std::lock_guard const guard(context.detached_roots->lock);
    auto const found = context.detached_roots->folders.find(std::string(code));
    if (found == context.detached_roots->folders.end())
        return std::nullopt;
    return found->second;
}

// Flags of every open of a file to send: no link put in the resolved file's place, no fifo that
// would block the open.
constexpr int file_open_flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// A name that the system resolves as the workspace's own resolution does: relative, without ".."
// (resolved by name there, after links here) and without backslashes (separators there).
bool resolves_alike(std::string_view relative) {
    if (relative.empty() || relative.front() == '/' ||
        relative.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos)
        return false;
    for (auto const part : std::views::split(relative, '/')) {
        if (std::string_view(part.begin(), part.end()) == "..")
            return false;
    }
    return true;
}

// The file opened in two calls, the kernel keeping every step of the walk inside the root. Empty
// when the walk needs the workspace's resolution: a link at the end, a link that leaves the root
// or is absolute, a name it would read otherwise, or any failure.
UniqueFd open_beneath(std::filesystem::path const& root, std::string_view relative) {
    if (!resolves_alike(relative))
        return {};
    UniqueFd const folder(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return {};
    open_how how{};
    how.flags = file_open_flags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    std::string const name(relative);
    return UniqueFd(static_cast<int>(::syscall(SYS_openat2, folder.get(), name.c_str(), &how, sizeof how)));
}

// The answer for an opened file. The checks run on the descriptor, so the file that is sent is
// the one that was checked: no folder or device.
Answer file_answer(UniqueFd file, std::string_view content_type, ByteRange const& range, bool head_only) {
    struct stat facts {};
    if (::fstat(file.get(), &facts) != 0)
        return read_failed(head_only);
    if (!S_ISREG(facts.st_mode))
        return not_found(head_only);
    auto const size = static_cast<std::uint64_t>(facts.st_size);

    Answer answer;
    std::optional<ByteSpan> span;
    if (range.form != RangeForm::None) {
        span = select_range(range, size);
        if (!span) {
            answer.head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                          std::to_string(size) + "\r\nContent-Length: 0\r\n" +
                          std::string(file_answer_guards) + "Connection: close\r\n\r\n";
            return answer;
        }
    }
    std::string const type(content_type);
    if (span) {
        std::uint64_t const last = span->first + span->length - 1;
        answer.head = "HTTP/1.1 206 Partial Content\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + std::to_string(span->length) + "\r\nContent-Range: bytes " +
                      std::to_string(span->first) + "-" + std::to_string(last) + "/" + std::to_string(size) +
                      "\r\nAccept-Ranges: bytes\r\n";
        answer.offset = static_cast<off_t>(span->first);
        answer.count = span->length;
    } else {
        answer.head = "HTTP/1.1 200 OK\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + std::to_string(size) + "\r\nAccept-Ranges: bytes\r\n";
        answer.count = size;
    }
    answer.head += file_answer_guards;
    answer.head += "Connection: close\r\n\r\n";
    if (!head_only)
        answer.file = std::move(file);
    else
        answer.count = 0;
    return answer;
}

Answer answer_request(std::string_view received, Server& server) {
    PreviewContext const& context = *server.context;
    PreviewRequest const request = parse_preview_request(received);
    if (request.method == PreviewMethod::Options)
        return preflight_answer();
    if (request.method == PreviewMethod::Other)
        return plain_answer("405 Method Not Allowed", "method not allowed", false);
    bool const head_only = request.method == PreviewMethod::Head;

    // Another site's page whose name was pointed at the loopback sends its own name here.
    if (!request.host || !is_own_preview_host(*request.host, context.port))
        return plain_answer("403 Forbidden", "forbidden", head_only);
    std::string_view const target = request.decoded_target;
    std::size_t const token_end = target.find('/');
    if (token_end == std::string_view::npos)
        return plain_answer("403 Forbidden", "forbidden", head_only);
    std::string_view const rest = target.substr(token_end + 1);
    std::size_t const code_end = rest.find('/');
    std::string_view const code = rest.substr(0, code_end);
    if (!secrets_equal(target.substr(0, token_end), root_token(code, server)))
        return plain_answer("403 Forbidden", "forbidden", head_only);
    if (code_end == std::string_view::npos || code_end + 1 == rest.size())
        return not_found(head_only);
    auto const root = lookup_preview_root(code, server);
    if (!root)
        return not_found(head_only);
    std::string_view const relative = rest.substr(code_end + 1);
    UniqueFd file = open_beneath(*root, relative);
    std::string extension = file_extension(relative);
    if (!file) {
        auto const resolved = resolve_in_root(*root, relative);
        if (!resolved)
            return not_found(head_only);
        file.reset(::open(resolved->c_str(), file_open_flags));
        if (!file)
            return errno == ENOENT || errno == ELOOP ? not_found(head_only) : read_failed(head_only);
        extension = file_extension(*resolved);
    }
    // Whatever the root and the way there, the application's own data and repositories are not
    // a preview's to serve; the check names the file that is open.
    auto const opened = descriptor_path(file.get());
    if (!opened || !preview_may_serve(server.data_folder.name(*context.env), *opened))
        return not_found(head_only);
    return file_answer(std::move(file), mime_for_extension(extension).type, request.range, head_only);
}

enum class Phase { Head, Answer };

struct Connection {
    UniqueFd socket;
    Phase phase = Phase::Head;
    bool closed = false;
    // The events it waits for; 0 while it is not registered.
    std::uint32_t awaited = 0;
    Clock::time_point deadline;
    // Its place in the queue of its phase; both queues are ordered by deadline.
    std::list<std::unique_ptr<Connection>>::iterator queued;
    PreviewHeadReader head;
    Answer answer;
    std::size_t head_sent = 0;
};

// One thread's share of the connections: it accepts some of them and serves each from accept to
// close, without blocking on any one client.
class ConnectionLoop {
  public:
    // `max_connections` is this thread's share of the server's connections.
    ConnectionLoop(std::shared_ptr<Server> server, std::size_t max_connections)
        : m_server(std::move(server)), m_max_connections(max_connections) {}

    // The loop's own wait set, with the listener in it; fails with the system's error text.
    Result<void> prepare() {
        m_epoll.reset(::epoll_create1(EPOLL_CLOEXEC));
        if (!m_epoll)
            return last_os_error();
        if (!listen(EPOLL_CTL_ADD))
            return last_os_error();
        return {};
    }

    [[noreturn]] void run() {
        epoll_event events[events_per_wait];
        while (true) {
            int const ready = ::epoll_wait(m_epoll.get(), events, events_per_wait, wait_milliseconds());
            for (int index = 0; index < ready; ++index) {
                auto* connection = static_cast<Connection*>(events[index].data.ptr);
                if (connection == nullptr)
                    accept_connections();
                else if (!connection->closed)
                    progress(*connection);
            }
            close_expired();
            m_finished.clear();
            if (m_accepting_again && Clock::now() >= *m_accepting_again && listen(EPOLL_CTL_ADD))
                m_accepting_again.reset();
        }
    }

  private:
    std::list<std::unique_ptr<Connection>>& queue_of(Phase phase) {
        return phase == Phase::Head ? m_reading : m_answering;
    }

    bool listen(int operation) {
        epoll_event listening{};
        // Each new connection wakes one thread, not all of them.
        listening.events = EPOLLIN | EPOLLEXCLUSIVE;
        listening.data.ptr = nullptr;
        return ::epoll_ctl(m_epoll.get(), operation, m_server->listener.get(), &listening) == 0;
    }

    int wait_milliseconds() const {
        std::optional<Clock::time_point> next = m_accepting_again;
        for (auto const* queue : {&m_reading, &m_answering}) {
            if (!queue->empty() && (!next || queue->front()->deadline < *next))
                next = queue->front()->deadline;
        }
        if (!next)
            return -1;
        auto const left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
        return static_cast<int>(std::clamp<std::int64_t>(left, 0, 60'000));
    }

    void accept_connections() {
        // A few at a time, so that the other threads get their share of a burst.
        for (int count = 0; count < 16; ++count) {
            UniqueFd socket(
                ::accept4(m_server->listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
            if (!socket) {
                // Out of descriptors the listener stays ready and the same error would come back at
                // once: this thread leaves the new connections to the others for a moment.
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    ::epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, m_server->listener.get(), nullptr);
                    m_accepting_again = Clock::now() + std::chrono::milliseconds(50);
                }
                return;
            }
            // Descriptors are the one resource a flood of connections could exhaust. A client
            // that has not finished its head is a stranger: the oldest one gives way.
            if (m_reading.size() + m_answering.size() >= m_max_connections) {
                if (m_reading.empty())
                    continue;
                finish(*m_reading.front());
            }
            auto connection = std::make_unique<Connection>();
            connection->socket = std::move(socket);
            connection->deadline = Clock::now() + m_server->context->limits.head_deadline;
            Connection& added = *connection;
            m_reading.push_back(std::move(connection));
            added.queued = std::prev(m_reading.end());
            // The request often comes with the connection; the wait starts only when it has not.
            progress(added);
        }
    }

    void progress(Connection& connection) {
        if (connection.phase == Phase::Head)
            read_head(connection);
        else
            send_answer(connection);
    }

    void read_head(Connection& connection) {
        char chunk[PreviewHeadReader::receive_size];
        while (true) {
            ssize_t const count = ::recv(connection.socket.get(), chunk, sizeof chunk, 0);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return wait_for(connection, EPOLLIN);
            if (count < 0 || (count == 0 && connection.head.received().empty()))
                return finish(connection);
            if (count == 0 || connection.head.add(std::string_view(chunk, static_cast<std::size_t>(count))))
                return start_answer(connection);
        }
    }

    void start_answer(Connection& connection) {
        connection.answer = answer_request(connection.head.received(), *m_server);
        connection.phase = Phase::Answer;
        connection.deadline = Clock::now() + m_server->context->limits.answer_deadline;
        m_answering.splice(m_answering.end(), m_reading, connection.queued);
        send_answer(connection);
    }

    void send_answer(Connection& connection) {
        Answer& answer = connection.answer;
        int const socket = connection.socket.get();
        // Held back while a body follows, so that the head leaves with its first bytes; the file
        // goes in full segments and its last one is pushed when the sending ends.
        int const head_flags = MSG_NOSIGNAL | (answer.file && answer.count > 0 ? MSG_MORE : 0);
        while (connection.head_sent < answer.head.size()) {
            ssize_t const sent = ::send(socket, answer.head.data() + connection.head_sent,
                                        answer.head.size() - connection.head_sent, head_flags);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return wait_for(connection, EPOLLOUT);
            if (sent <= 0)
                return finish(connection);
            connection.head_sent += static_cast<std::size_t>(sent);
        }
        while (answer.file && answer.count > 0) {
            std::size_t const chunk =
                static_cast<std::size_t>(std::min<std::uint64_t>(answer.count, 1 << 30));
            ssize_t const sent = ::sendfile(socket, answer.file.get(), &answer.offset, chunk);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return wait_for(connection, EPOLLOUT);
            // A file that shrank under us ends the answer short; the client sees the gap.
            if (sent <= 0)
                return finish(connection);
            answer.count -= static_cast<std::uint64_t>(sent);
        }
        finish(connection);
    }

    // Asks to be woken when the socket can go on: a connection that never has to wait costs no
    // registration.
    void wait_for(Connection& connection, std::uint32_t events) {
        if (connection.awaited == events)
            return;
        epoll_event wanted{};
        wanted.events = events;
        wanted.data.ptr = &connection;
        int const operation = connection.awaited == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
        if (::epoll_ctl(m_epoll.get(), operation, connection.socket.get(), &wanted) != 0)
            return finish(connection);
        connection.awaited = events;
    }

    // Closes the connection. Whatever the client sent beyond the head is read first, as closing
    // with unread bytes would reset the connection and could cost the client its answer.
    void finish(Connection& connection) {
        if (connection.phase == Phase::Answer) {
            char discard[4096];
            for (int round = 0; round < 16; ++round) {
                if (::recv(connection.socket.get(), discard, sizeof discard, MSG_DONTWAIT) <= 0)
                    break;
            }
        }
        connection.closed = true;
        // A child being started holds a copy of the socket until it runs its program, and the
        // wait set keeps a socket until its last copy is closed: it would go on naming this
        // connection after it is freed.
        if (connection.awaited != 0)
            ::epoll_ctl(m_epoll.get(), EPOLL_CTL_DEL, connection.socket.get(), nullptr);
        connection.socket.reset();
        connection.answer.file.reset();
        auto& queue = queue_of(connection.phase);
        // Freed after the current batch of events, which may still name it.
        m_finished.push_back(std::move(*connection.queued));
        queue.erase(connection.queued);
    }

    void close_expired() {
        auto const now = Clock::now();
        for (auto* queue : {&m_reading, &m_answering}) {
            while (!queue->empty() && queue->front()->deadline <= now)
                finish(*queue->front());
        }
    }

    std::shared_ptr<Server> m_server;
    std::size_t m_max_connections;
    UniqueFd m_epoll;
    std::list<std::unique_ptr<Connection>> m_reading;
    std::list<std::unique_ptr<Connection>> m_answering;
    std::vector<std::unique_ptr<Connection>> m_finished;
    // When a thread that ran out of descriptors listens again.
    std::optional<Clock::time_point> m_accepting_again;
};

} // namespace

unsigned preview_connection_threads() {
    // As many as the cores it may run on: more would take turns on them.
    return static_cast<unsigned>(std::clamp<std::size_t>(usable_cores(), 2, max_threads));
}

Result<void> serve_preview_connections(UniqueFd listener, std::shared_ptr<PreviewContext const> context) {
    if (::fcntl(listener.get(), F_SETFL, ::fcntl(listener.get(), F_GETFL) | O_NONBLOCK) != 0)
        return last_os_error();
    auto server = std::make_shared<Server>();
    server->listener = std::move(listener);
    server->workspace_token = preview_root_token(context->token, "w");
    server->context = std::move(context);
    unsigned const thread_count = preview_connection_threads();
    std::size_t const share = max_open_connections / thread_count;
    std::vector<std::unique_ptr<ConnectionLoop>> loops;
    for (unsigned index = 0; index < thread_count; ++index) {
        loops.push_back(std::make_unique<ConnectionLoop>(server, share));
        TRY(loops.back()->prepare());
    }
    for (auto& loop : loops) {
        try {
            std::thread([loop = std::shared_ptr<ConnectionLoop>(std::move(loop))] { loop->run(); }).detach();
        } catch (std::system_error const&) {
            std::fprintf(stderr, "failed to spawn thread\n");
            std::abort();
        }
    }
    return {};
}

} // namespace tamsu
