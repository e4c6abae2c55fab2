#include "core/support/files.h"
#include "core/support/hashing.h"
#include "core/support/unique_fd.h"
#include "tamsu/platform/single_instance.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tamsu::platform {

namespace {

using namespace std::chrono_literals;

// A hand-over is a working folder and an argument list; more than this is not one.
constexpr std::size_t max_message_size = 1024 * 1024;
constexpr auto io_limit = 5s;

// An address in the abstract namespace: no file, so no length of a folder's path limits it,
// nothing is left behind by a crash, and nobody can put a link in its place. Anyone can reach
// the name, so both sides check who the other is.
struct SocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

Result<SocketAddress> socket_address(std::string const& abstract_name) {
    SocketAddress result;
    result.address.sun_family = AF_UNIX;
    if (abstract_name.size() + 1 > sizeof result.address.sun_path)
        return Error("single-instance socket name is too long: " + abstract_name);
    // The leading NUL puts the name in the abstract namespace.
    result.address.sun_path[0] = '\0';
    std::memcpy(result.address.sun_path + 1, abstract_name.data(), abstract_name.size());
    result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstract_name.size());
    return result;
}

bool wait_for(int fd, short events, std::chrono::milliseconds limit) {
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, static_cast<int>(limit.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Reads up to the NUL that ends a message, within the time and size limits.
std::optional<std::string> read_message(int fd) {
    std::string message;
    char buffer[4096];
    auto const deadline = std::chrono::steady_clock::now() + io_limit;
    while (message.size() <= max_message_size) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms || !wait_for(fd, POLLIN, left))
            return std::nullopt;
        ssize_t const got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return std::nullopt;
        message.append(buffer, static_cast<std::size_t>(got));
        if (auto const end = message.find('\0'); end != std::string::npos)
            return message.substr(0, end);
    }
    return std::nullopt;
}

// The user of a connection's peer, as the kernel saw it at connect or listen time.
std::optional<uid_t> peer_user(int connection) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return std::nullopt;
    return peer.uid;
}

class LinuxSingleInstanceHold final : public SingleInstanceHold {
  public:
    LinuxSingleInstanceHold(UniqueFd lock, UniqueFd listener, std::function<void(std::string)> on_message)
        : m_lock(std::move(lock)), m_listener(std::move(listener)), m_on_message(std::move(on_message)) {
        m_thread = std::jthread([this](std::stop_token stop) { serve(stop); });
    }

    // The lock alone: it still tells later copies that one runs.
    LinuxSingleInstanceHold(UniqueFd lock, std::string hand_over_failure)
        : m_lock(std::move(lock)), m_hand_over_failure(std::move(hand_over_failure)) {}

    ~LinuxSingleInstanceHold() override { release(); }

    void release() override {
        if (m_listener) {
            m_thread.request_stop();
            ::shutdown(m_listener.get(), SHUT_RDWR);
            if (m_thread.joinable())
                m_thread.join();
            m_listener.reset();
        }
        m_lock.reset();
    }

    std::string const& hand_over_failure() const override { return m_hand_over_failure; }

  private:
    void serve(std::stop_token stop) {
        while (!stop.stop_requested()) {
            if (!wait_for(m_listener.get(), POLLIN, 200ms))
                continue;
            UniqueFd connection(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!connection)
                continue;
            if (peer_user(connection.get()) != ::getuid())
                continue;
            auto message = read_message(connection.get());
            if (!message)
                continue;
            m_on_message(std::move(*message));
            // The later copy waits for this before it ends.
            (void)write_all(connection.get(), std::string_view("\1", 1));
        }
    }

    UniqueFd m_lock;
    UniqueFd m_listener;
    std::function<void(std::string)> m_on_message;
    std::string m_hand_over_failure;
    std::jthread m_thread;
};

Result<UniqueFd> listen_on(std::string const& socket_name) {
    SocketAddress const address = TRY(socket_address(socket_name));
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener)
        return last_os_error();
    // We hold the lock, so a name in use is not a copy of ours: someone else took it.
    if (::bind(listener.get(), reinterpret_cast<sockaddr const*>(&address.address), address.length) != 0 ||
        ::listen(listener.get(), 8) != 0)
        return last_os_error().with_prefix("cannot listen for later starts: ");
    return listener;
}

// Sends the message to the first copy and waits for its acknowledgement; an error says why no
// first copy of ours took it.
Result<void> hand_over(std::string const& socket_name, std::string const& message) {
    SocketAddress const address = TRY(socket_address(socket_name));
    // The first copy may hold the lock a moment before it listens.
    auto const deadline = std::chrono::steady_clock::now() + 2s;
    while (true) {
        UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!connection)
            return last_os_error();
        if (::connect(connection.get(), reinterpret_cast<sockaddr const*>(&address.address),
                      address.length) == 0) {
            // Our folder and arguments go to no other user's program.
            auto const peer = peer_user(connection.get());
            if (peer != ::getuid())
                return Error("the hand-over name is held by a program of another user" +
                             (peer ? " (user id " + std::to_string(*peer) + ")" : std::string()));
            std::string framed = message;
            framed.push_back('\0');
            char acknowledgement = 0;
            if (!write_all(connection.get(), framed) || !wait_for(connection.get(), POLLIN, io_limit) ||
                ::read(connection.get(), &acknowledgement, 1) != 1)
                return Error("the running copy did not answer");
            return {};
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return last_os_error().with_prefix("the running copy cannot be reached: ");
        std::this_thread::sleep_for(50ms);
    }
}

} // namespace

std::string hand_over_socket_name(std::filesystem::path const& folder, std::string const& name) {
    // Copies that share the lock share the name, however they spell the folder.
    std::error_code error;
    std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::absolute(folder), error);
    if (error)
        resolved = folder;
    return name + "-siw-" + stable_text_id(resolved.native());
}

Result<SingleInstanceStart> start_single_instance(std::filesystem::path const& folder,
                                                  std::string const& name, std::string const& message,
                                                  std::function<void(std::string)> on_message) {
    std::filesystem::path const lock_path = folder / (name + "-sim.lock");
    std::string const socket_name = hand_over_socket_name(folder, name);
    UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock)
        return last_os_error().with_prefix("cannot open the single-instance lock: ");
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
        auto listener = listen_on(socket_name);
        if (!listener)
            return SingleInstanceStart(
                std::make_unique<LinuxSingleInstanceHold>(std::move(lock), listener.error().text()));
        return SingleInstanceStart(std::make_unique<LinuxSingleInstanceHold>(
            std::move(lock), std::move(*listener), std::move(on_message)));
    }
    if (errno != EWOULDBLOCK)
        return last_os_error().with_prefix("cannot take the single-instance lock: ");
    if (auto handed = hand_over(socket_name, message); !handed)
        return SingleInstanceStart(NotHandedOver{handed.error().text()});
    return SingleInstanceStart(HandedOver{});
}

Result<std::filesystem::path> single_instance_folder(std::filesystem::path const& fallback) {
    if (char const* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/')
        return std::filesystem::path(runtime);
    TRY(ensure_private_folder(fallback));
    return fallback;
}

} // namespace tamsu::platform
