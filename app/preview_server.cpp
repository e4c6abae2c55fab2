#include "app/preview_server.h"

#include "core/support/path_text.h"
#include "core/support/random.h"
#include "core/support/unique_fd.h"
#include "core/workspace/listing.h"
#include "core/workspace/locations.h"
#include "core/workspace/mime_table.h"
#include "core/workspace/preview_request.h"
#include "core/workspace/root_scope.h"
#include "tamsu/platform/net.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace tamsu {

namespace {

constexpr std::size_t receive_size = 1024;
constexpr std::size_t head_limit = 16384;
constexpr std::uint64_t copy_buffer_limit = 1 << 20;
// A client that stops sending or reading must not hold its thread for ever, and a flood of
// connections must not start unbounded threads.
constexpr int max_open_connections = 64;
constexpr timeval receive_timeout{10, 0};
constexpr timeval send_timeout{30, 0};

// What the accept thread and every connection thread share. The environment stands for the
// application handle: it is all a request needs of it and outlives any one handle.
struct PreviewContext {
    EnvState env;
    std::shared_ptr<DetachedRoots> detached_roots;
    std::atomic<int> open_connections = 0;
};

void send_all(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t const sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

bool send_checked(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t const sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void send_plain_response(int socket, std::string_view status, std::string_view body, bool head_only) {
    std::string head = "HTTP/1.1 " + std::string(status) +
                       "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
    if (!head_only)
        head += body;
    send_all(socket, head);
}

void send_read_failed(int socket, bool head_only) {
    send_plain_response(socket, "500 Internal Server Error", "read failed", head_only);
}

void send_not_found(int socket, bool head_only) {
    send_plain_response(socket, "404 Not Found", "not found", head_only);
}

// Streams `count` bytes from the file's position; the first error ends the copy.
bool copy_file_to_socket(int file, int socket, std::uint64_t count) {
    std::vector<char> buffer(
        static_cast<std::size_t>(std::max<std::uint64_t>(1, std::min(count, copy_buffer_limit))));
    while (count > 0) {
        std::size_t const chunk = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), count));
        std::size_t filled = 0;
        while (filled < chunk) {
            ssize_t const read = ::read(file, buffer.data() + filled, chunk - filled);
            if (read < 0 && errno == EINTR)
                continue;
            // A file that shrank under us ends the answer short.
            if (read <= 0)
                return false;
            filled += static_cast<std::size_t>(read);
        }
        if (!send_checked(socket, std::string_view(buffer.data(), chunk)))
            return false;
        count -= chunk;
    }
    return true;
}

void send_preview_file(int socket, std::filesystem::path const& path, std::string_view content_type,
                       ByteRange const& range, bool head_only) {
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0)
        return send_read_failed(socket, head_only);
    auto const size = static_cast<std::uint64_t>(facts.st_size);
    std::string const common_tail =
        "Accept-Ranges: bytes\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";

    std::optional<ByteSpan> span;
    if (range.form != RangeForm::None) {
        span = select_range(range, size);
        if (!span) {
            send_all(socket, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                                 std::to_string(size) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
    }
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return send_read_failed(socket, head_only);
    if (!span) {
        send_all(socket, "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(content_type) +
                             "\r\nContent-Length: " + std::to_string(size) + "\r\n" + common_tail);
        if (!head_only)
            copy_file_to_socket(file.get(), socket, size);
        return;
    }
    if (::lseek(file.get(), static_cast<off_t>(span->first), SEEK_SET) < 0)
        return send_read_failed(socket, head_only);
    std::uint64_t const last = span->first + span->length - 1;
    send_all(socket, "HTTP/1.1 206 Partial Content\r\nContent-Type: " + std::string(content_type) +
                         "\r\nContent-Length: " + std::to_string(span->length) + "\r\nContent-Range: bytes " +
                         std::to_string(span->first) + "-" + std::to_string(last) + "/" +
                         std::to_string(size) + "\r\n" + common_tail);
    if (!head_only)
        copy_file_to_socket(file.get(), socket, span->length);
}

std::optional<std::filesystem::path> lookup_preview_root(std::string_view code, PreviewContext& context) {
    Result<std::filesystem::path> folder = Error("");
    if (code == "w")
        folder = active_workspace_dir(*context.env);
    else if (code == "b")
        folder = base_workspace_dir(*context.env);
    else if (code == "h")
        folder = resolve_root_scope(*context.env, "home");
    else {
        std::lock_guard const guard(context.detached_roots->lock);
        auto const found = context.detached_roots->folders.find(std::string(code));
        if (found == context.detached_roots->folders.end())
            return std::nullopt;
        return found->second;
    }
    if (!folder)
        return std::nullopt;
    return std::move(*folder);
}

// Reads until the blank line that ends the head, the peer's close or the size limit. None when
// nothing came or the receive failed (also by the read time-out).
std::optional<std::string> receive_head(int socket) {
    std::string received;
    received.reserve(receive_size);
    char chunk[receive_size];
    while (true) {
        ssize_t const count = ::recv(socket, chunk, sizeof chunk, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return received.empty() ? std::nullopt : std::optional(std::move(received));
        received.append(chunk, static_cast<std::size_t>(count));
        if (received.find("\r\n\r\n") != std::string::npos || received.size() > head_limit)
            return received;
    }
}

void handle_preview_request(int socket, std::string const& token, PreviewContext& context) {
    auto const received = receive_head(socket);
    if (!received)
        return;
    PreviewRequest const request = parse_preview_request(*received);
    if (request.method == PreviewMethod::Other)
        return send_plain_response(socket, "405 Method Not Allowed", "method not allowed", false);
    bool const head_only = request.method == PreviewMethod::Head;

    std::string_view const target = request.decoded_target;
    std::size_t const token_end = target.find('/');
    if (token_end == std::string_view::npos || target.substr(0, token_end) != token)
        return send_plain_response(socket, "403 Forbidden", "forbidden", head_only);
    std::string_view const rest = target.substr(token_end + 1);
    std::size_t const code_end = rest.find('/');
    if (code_end == std::string_view::npos || code_end + 1 == rest.size())
        return send_not_found(socket, head_only);
    auto const root = lookup_preview_root(rest.substr(0, code_end), context);
    if (!root)
        return send_not_found(socket, head_only);
    auto const resolved = resolve_in_root(*root, rest.substr(code_end + 1));
    std::error_code error;
    if (!resolved || !std::filesystem::is_regular_file(*resolved, error))
        return send_not_found(socket, head_only);
    std::string_view const content_type = mime_for_extension(file_extension(*resolved)).type;
    send_preview_file(socket, *resolved, content_type, request.range, head_only);
}

[[noreturn]] void fail_to_spawn() {
    std::fprintf(stderr, "failed to spawn thread\n");
    std::abort();
}

void serve_connection(UniqueFd connection, std::shared_ptr<std::string const> token,
                      std::shared_ptr<PreviewContext> context) {
    ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &receive_timeout, sizeof receive_timeout);
    ::setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
    handle_preview_request(connection.get(), *token, *context);
    context->open_connections.fetch_sub(1);
}

[[noreturn]] void preview_accept_loop(UniqueFd listener, std::shared_ptr<PreviewContext> context,
                                      std::shared_ptr<std::string const> token) {
    while (true) {
        UniqueFd connection(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection) {
            // Out of descriptors, the same error would come back at once: wait a little.
            if (errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == ENOBUFS)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        if (context->open_connections.fetch_add(1) >= max_open_connections) {
            context->open_connections.fetch_sub(1);
            continue;
        }
        try {
            std::thread(serve_connection, std::move(connection), token, context).detach();
        } catch (std::system_error const&) {
            fail_to_spawn();
        }
    }
}

// The target relative to the root with "/" between names; the empty text for the root itself.
Result<std::string> root_relative_text(std::filesystem::path const& root,
                                       std::filesystem::path const& target) {
    if (!path_contains(root, target))
        return Error("path is outside the workspace");
    std::string relative;
    if (target == root)
        return relative;
    for (auto const& part : target.lexically_relative(root)) {
        if (!relative.empty())
            relative += '/';
        relative += platform_string_to_text(part);
    }
    return relative;
}

Result<std::string> preview_relative_path(std::filesystem::path const& root, std::string_view path) {
    std::error_code error;
    auto const canonical_root = std::filesystem::canonical(root, error);
    if (error)
        return Error("root unavailable: " + os_error_text(error.value()));
    // An absolute path that names something is taken as itself; any other text, also one with a
    // leading "/", is taken inside the root, as the front end sends root-relative paths that way.
    if (path.starts_with('/') && path.find('\0') == std::string_view::npos) {
        auto const target = std::filesystem::canonical(std::filesystem::path(path), error);
        if (!error)
            return root_relative_text(canonical_root, target);
    }
    std::string_view rest = path;
    while (rest.starts_with('/'))
        rest.remove_prefix(1);
    if (auto const resolved = resolve_in_root(canonical_root, rest);
        resolved && std::filesystem::is_regular_file(*resolved, error))
        return root_relative_text(canonical_root, *resolved);
    if (auto found = find_workspace_file(canonical_root, rest))
        return std::move(*found);
    return Error("file not found");
}

std::string encode_path_segment(std::string_view piece) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (char const character : piece) {
        auto const byte = static_cast<unsigned char>(character);
        bool const unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            encoded += character;
        } else {
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 0xF];
        }
    }
    return encoded;
}

std::string build_preview_url(std::uint16_t port, std::string_view token, std::string_view code,
                              std::string_view relative) {
    std::string encoded;
    std::size_t start = 0;
    while (true) {
        std::size_t const slash = relative.find('/', start);
        encoded += encode_path_segment(relative.substr(start, slash - start));
        if (slash == std::string_view::npos)
            break;
        encoded += '/';
        start = slash + 1;
    }
    return "http://127.0.0.1:" + std::to_string(port) + "/" + std::string(token) + "/" + std::string(code) +
           "/" + encoded;
}

} // namespace

Result<PreviewServerSlot> ensure_preview_server(Application const& app, PreviewState& state) {
    std::lock_guard const guard(state.lock);
    if (state.server_token)
        return PreviewServerSlot{state.server_port, *state.server_token};
    auto context = std::make_shared<PreviewContext>();
    context->env = env_state(app);
    context->detached_roots = state.detached_roots;
    auto token = std::make_shared<std::string const>(random_hex(16));

    auto [listener, port] = TRY(platform::listen_on_loopback(SOMAXCONN));
    try {
        std::thread(preview_accept_loop, std::move(listener), std::move(context), token).detach();
    } catch (std::system_error const&) {
        fail_to_spawn();
    }
    state.server_port = port;
    state.server_token = *token;
    return PreviewServerSlot{port, *token};
}

Result<std::string> root_preview_url(Application const& app, PreviewState& state, std::string_view path,
                                     std::optional<std::string> const& root) {
    auto const server = TRY(ensure_preview_server(app, state));
    std::string code;
    if (!root || *root == "workspace")
        code = "w";
    else if (*root == "base")
        code = "b";
    else if (*root == "home")
        code = "h";
    else
        return Error("unknown root scope: " + *root);
    auto const folder = TRY(resolve_root_scope(*env_state(app), root));
    auto const relative = TRY(preview_relative_path(folder, path));
    return build_preview_url(server.port, server.token, code, relative);
}

Result<std::string> detached_preview_url(Application const& app, PreviewState& state,
                                         std::string_view directory, std::string_view path) {
    auto const folder = TRY(check_known_workspace(*env_state(app), directory));
    auto const relative = TRY(preview_relative_path(folder, path));
    auto const server = TRY(ensure_preview_server(app, state));
    std::lock_guard const guard(state.detached_roots->lock);
    auto& folders = state.detached_roots->folders;
    auto const known =
        std::ranges::find_if(folders, [&](auto const& entry) { return entry.second == folder; });
    std::string const id = known != folders.end() ? known->first : "d-" + random_hex(12);
    folders.emplace(id, folder);
    return build_preview_url(server.port, server.token, id, relative);
}

} // namespace tamsu
