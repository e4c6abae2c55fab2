/*
 * Speaks just enough HTTP/1.1 over a non-blocking loopback socket to send one GET and pass its
 * answer on while it arrives. open connects, writes the request and has read_head parse the
 * answer's head; relay_body then feeds first the bytes that came with the head and after them each
 * read to take_body, which counts off a known length or hands over to take_chunked. Socket calls
 * are tried first, and wait_for is entered when they would block, so deadlines, `must_end` and the
 * client's going are handled in one place. The decoding state lives in the stream, since a read
 * may end anywhere in a chunk, and it is used up by one relay_body.
 */
#include "core/gateway/upstream_stream.h"

#include "core/gateway/gateway_http.h"
#include "core/support/ascii_text.h"
#include "core/support/base64.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <charconv>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace tamsu {

namespace {

using Clock = std::chrono::steady_clock;

// A chunk's size line or a trailer line; real ones are a few bytes.
constexpr std::size_t max_chunk_line = 1024;
constexpr int watch_turn_ms = 100;

struct LoopbackAddress {
    sockaddr_in address{};
    // As the Host header names it.
    std::string authority;
};

Result<LoopbackAddress> loopback_address(std::string_view base_url) {
    constexpr std::string_view scheme = "http://";
    Error const not_loopback("the agent server is not on loopback");
    if (!base_url.starts_with(scheme))
        return not_loopback;
    std::string_view const authority = base_url.substr(scheme.size());
    std::size_t const colon = authority.rfind(':');
    if (colon == std::string_view::npos)
        return not_loopback;
    LoopbackAddress loopback;
    loopback.authority = std::string(authority);
    loopback.address.sin_family = AF_INET;
    std::string const host(authority.substr(0, colon));
    std::string_view const port_text = authority.substr(colon + 1);
    unsigned port = 0;
    auto const [end, failure] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // inet_pton has to come first, as it fills the address the next test reads. ntohl puts the
    // first octet into the top byte, so the shift leaves 127 for 127.x.x.x. The end test refuses
    // anything after the digits, as in "4096/".
    if (::inet_pton(AF_INET, host.c_str(), &loopback.address.sin_addr) != 1 ||
        (ntohl(loopback.address.sin_addr.s_addr) >> 24) != 127 || failure != std::errc() ||
        end != port_text.data() + port_text.size() || port == 0 || port > 65535)
        return not_loopback;
    loopback.address.sin_port = htons(static_cast<std::uint16_t>(port));
    return loopback;
}

// Ready also covers an error on the socket, which the caller's next call on it brings to light.
// Told means that `must_end` said yes.
enum class Wake { Ready, TimedOut, Told };

// Waits for `events` on `socket` while watching the client. A client that sends more bytes
// without going is no longer watched, so that its bytes do not wake the wait again and again.
Wake wait_for(int socket, short events, Clock::time_point deadline, StreamWatch const& watch,
              bool& watching_client) {
    while (true) {
        // Asked before the deadline is looked at, so a wait that is both told to end and late
        // reports Told.
        if (watch.must_end && watch.must_end())
            return Wake::Told;
        // Rounded up: with 0.4 ms left, rounding down would give 0 and report a timeout before the
        // deadline.
        auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Wake::TimedOut;
        // poll skips an entry whose descriptor is -1, which is how an unwatched client is left
        // out.
        bool const watching = watching_client && watch.client >= 0;
        std::array<pollfd, 2> wanted{{{socket, events, 0}, {watching ? watch.client : -1, POLLIN, 0}}};
        // One poll lasts at most a turn even when the deadline is far off, because `must_end` may
        // change its answer without either socket stirring.
        if (::poll(wanted.data(), wanted.size(), static_cast<int>(std::min<long>(left, watch_turn_ms))) < 0 &&
            errno != EINTR)
            return Wake::Ready; // the read or write that follows reports the error
        if (wanted[0].revents != 0)
            return Wake::Ready;
        if (watching && wanted[1].revents != 0 && !client_went_away(watch.client))
            watching_client = false;
    }
}

// For a wake other than Ready: anything but Told is reported as the timeout text the caller
// passes.
Error wait_error(Wake wake, std::string_view timed_out) {
    return Error(std::string(wake == Wake::Told ? stream_told_to_end : timed_out));
}

// Writes all of `bytes`, waiting whenever the socket takes no more; the one deadline covers the
// whole request, not each part of it.
Result<void> send_request(int socket, std::string_view bytes, Clock::time_point deadline,
                          StreamWatch const& watch, bool& watching_client) {
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL, writing to a connection closed by the other side would raise
        // SIGPIPE, which by default ends the process; with it the call just fails with an error.
        ssize_t const sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return last_os_error().with_prefix("send: ");
        if (Wake const wake = wait_for(socket, POLLOUT, deadline, watch, watching_client);
            wake != Wake::Ready)
            return wait_error(wake, "the answer's head took too long");
    }
    return {};
}

std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The head callers see, plus the framing, which stays inside the stream because relay_body removes
// it.
struct ParsedHead {
    UpstreamStreamHead head;
    bool chunked = false;
};

// "HTTP/1.x NNN reason" and header lines, without the blank line that ends them.
Result<ParsedHead> parse_head(std::string_view text) {
    Error const malformed("malformed answer head");
    std::size_t line_end = text.find("\r\n");
    std::string_view const status_line = text.substr(0, line_end);
    // In "HTTP/1.1 200 OK" the space is at index 8 and the status at 9 to 11, so 12 characters are
    // the least that can be indexed here.
    if (!status_line.starts_with("HTTP/1.") || status_line.size() < 12 || status_line[8] != ' ')
        return malformed;
    unsigned status = 0;
    auto const [end, failure] = std::from_chars(status_line.data() + 9, status_line.data() + 12, status);
    // The end test demands three digits: for "20 " from_chars stops after two and the head is
    // refused.
    if (failure != std::errc() || end != status_line.data() + 12 || status < 100 || status > 599)
        return malformed;
    ParsedHead parsed;
    parsed.head.status = static_cast<std::uint16_t>(status);
    // Each turn drops the line before, its "\r\n" included, and takes the next; the last header
    // has no line end left, so npos ends the loop. A status line alone skips it.
    while (line_end != std::string_view::npos) {
        text.remove_prefix(line_end + 2);
        line_end = text.find("\r\n");
        std::string_view const line = text.substr(0, line_end);
        std::size_t const colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return malformed;
        std::string_view const name = line.substr(0, colon);
        std::string_view const value = trim_spaces(line.substr(colon + 1));
        if (equals_ignoring_ascii_case(name, "content-type")) {
            parsed.head.content_type = std::string(value);
        } else if (equals_ignoring_ascii_case(name, "content-length")) {
            std::uint64_t length = 0;
            auto const [length_end, length_failure] =
                std::from_chars(value.data(), value.data() + value.size(), length);
            if (length_failure != std::errc() || length_end != value.data() + value.size())
                return malformed;
            parsed.head.length = length;
        } else if (equals_ignoring_ascii_case(name, "transfer-encoding")) {
            // For "gzip, chunked" this takes "chunked". With no comma, rfind gives npos, and npos
            // + 1 wraps to 0, so the whole value is taken.
            std::string_view const last = trim_spaces(value.substr(value.rfind(',') + 1));
            if (!equals_ignoring_ascii_case(last, "chunked"))
                return malformed;
            parsed.chunked = true;
        }
    }
    // Decided after all headers are read, so their order does not matter: chunks mark their own
    // end and override a Content-Length. A 204 or 304 has no body whatever its headers say, and
    // length 0 keeps relay_body from waiting for one.
    if (parsed.chunked)
        parsed.head.length.reset();
    else if (status == 204 || status == 304)
        parsed.head.length = 0;
    return parsed;
}

// Reads the hexadecimal size before any ';' extension: "1a;x=y" gives 26. At most 15 digits are
// taken, which is 60 bits and so fits the result.
Result<std::uint64_t> chunk_size(std::string_view line) {
    std::string_view const digits = trim_spaces(line.substr(0, line.find(';')));
    std::uint64_t size = 0;
    auto const [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
    if (digits.empty() || digits.size() > 15 || failure != std::errc() ||
        end != digits.data() + digits.size())
        return Error("malformed chunk");
    return size;
}

} // namespace

Result<UpstreamStream> UpstreamStream::open(UpstreamStreamRequest const& request, StreamWatch const& watch) {
    LoopbackAddress const loopback = TRY(loopback_address(request.base_url));
    UpstreamStream stream;
    stream.m_idle_limit = request.idle_limit;
    // Non-blocking, so that connect, send and recv return at once and the waiting is left to
    // wait_for.
    stream.m_socket.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!stream.m_socket)
        return last_os_error().with_prefix("socket: ");
    int const socket = stream.m_socket.get();
    auto const deadline = Clock::now() + request.head_limit;
    // Shared by the connect and the send: once the client has sent bytes without going, neither
    // wait watches it again.
    bool watching_client = true;
    if (::connect(socket, reinterpret_cast<sockaddr const*>(&loopback.address), sizeof loopback.address) !=
        0) {
        if (errno != EINPROGRESS)
            return last_os_error().with_prefix("connect: ");
        if (Wake const wake = wait_for(socket, POLLOUT, deadline, watch, watching_client);
            wake != Wake::Ready)
            return wait_error(wake, "the answer's head took too long");
        // A socket turns writable when its connect has failed as well as when it has succeeded;
        // SO_ERROR tells which.
        int failure = 0;
        socklen_t length = sizeof failure;
        ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &length);
        if (failure != 0)
            return Error("connect: " + os_error_text(failure));
    }
    // The target goes in as it is, hence the need for it to be encoded already. "Connection:
    // close" has the server close after its answer, which is what ends a body sent with neither
    // length nor chunks.
    std::string const head = "GET " + request.target + " HTTP/1.1\r\nHost: " + loopback.authority +
                             "\r\nAuthorization: Basic " + encode_base64("opencode:" + request.password) +
                             "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    TRY(send_request(socket, head, deadline, watch, watching_client));
    TRY(stream.read_head(request, watch));
    return stream;
}

Result<void> UpstreamStream::read_head(UpstreamStreamRequest const& request, StreamWatch const& watch) {
    auto const deadline = Clock::now() + request.head_limit;
    bool watching_client = true;
    std::string received;
    // Interim heads count too: an endless run of them is an endless head.
    std::size_t interim = 0;
    std::array<char, 16 * 1024> buffer{};
    while (true) {
        // Looked for before reading more, since one read can bring an interim head and the final
        // one together. After "HTTP/1.1 100 Continue" and its blank line, `end` is 21 and 25 bytes
        // are dropped and counted.
        if (std::size_t const end = received.find("\r\n\r\n"); end != std::string::npos) {
            // Counts up to `end` only, so body bytes that came in the same read do not make a head
            // too large.
            if (interim + end > request.max_head)
                return Error("the answer's head is too large");
            ParsedHead parsed = TRY(parse_head(std::string_view(received).substr(0, end)));
            received.erase(0, end + 4);
            interim += end + 4;
            if (parsed.head.status >= 200) {
                m_head = std::move(parsed.head);
                m_chunked = parsed.chunked;
                // The bytes still owed of a body with a length; for a chunked one take_chunked
                // sets it anew from each size line.
                m_remaining = m_head.length.value_or(0);
                m_early_body = std::move(received);
                return {};
            }
            continue; // an interim head: the answer's own follows
        }
        // Stops a head whose blank line does not come from growing without bound.
        if (interim + received.size() > request.max_head)
            return Error("the answer's head is too large");
        ssize_t const count = ::recv(m_socket.get(), buffer.data(), buffer.size(), 0);
        if (count > 0) {
            received.append(buffer.data(), static_cast<std::size_t>(count));
            continue;
        }
        if (count == 0)
            return Error("the agent server closed the connection before its answer");
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return last_os_error().with_prefix("recv: ");
        if (Wake const wake = wait_for(m_socket.get(), POLLIN, deadline, watch, watching_client);
            wake != Wake::Ready)
            return wait_error(wake, "the answer's head took too long");
    }
}

Result<void> UpstreamStream::relay_body(std::function<bool(std::string_view)> const& deliver,
                                        StreamWatch const& watch) {
    // Returns without reading, as nothing is to come; this is also the way out for a 204 or 304.
    if (!m_chunked && m_head.length == std::uint64_t{0})
        return {};
    // These bytes are already off the socket, so they must be delivered before anything is read
    // from it. They may hold the whole body, and then the socket is not read again.
    if (!m_early_body.empty() && TRY(take_body(std::exchange(m_early_body, {}), deliver)))
        return {};
    bool watching_client = true;
    std::array<char, 64 * 1024> buffer{};
    while (true) {
        ssize_t const count = ::recv(m_socket.get(), buffer.data(), buffer.size(), 0);
        if (count > 0) {
            if (TRY(take_body(std::string_view(buffer.data(), static_cast<std::size_t>(count)), deliver)))
                return {};
            continue;
        }
        if (count == 0) {
            // With neither chunks nor a length, the close is the body's proper end. Otherwise
            // take_body would have reported completion first, so the body was cut short.
            if (!m_chunked && !m_head.length)
                return {};
            return Error("the answer ended early");
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return last_os_error().with_prefix("recv: ");
        // The deadline is set anew for each wait, so it limits silence and not the length of the
        // stream: one that sends something in time may run on indefinitely.
        if (Wake const wake =
                wait_for(m_socket.get(), POLLIN, Clock::now() + m_idle_limit, watch, watching_client);
            wake != Wake::Ready)
            return wait_error(wake, "the agent server sent nothing for too long");
    }
}

Result<bool> UpstreamStream::take_body(std::string_view bytes,
                                       std::function<bool(std::string_view)> const& deliver) {
    if (m_chunked)
        return take_chunked(bytes, deliver);
    // Bytes past the announced length are cut off: with 3 remaining and 5 read, 3 are delivered
    // and the body is complete.
    if (m_head.length) {
        bytes = bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), m_remaining)));
        m_remaining -= bytes.size();
    }
    if (!bytes.empty() && !deliver(bytes))
        return Error("stopped");
    // Stays false for a body without a length, which leaves its end to the close seen in
    // relay_body.
    return m_head.length && m_remaining == 0;
}

// Steps through size line, data, the line end after the data, and trailer.
// "5\r\nhello\r\n0\r\n\r\n" delivers "hello"; size 0 then leads to Trailer, and the empty line to
// Done. Input may be split anywhere, as `m_chunk`, `m_remaining` and `m_line` carry over to the
// next call; bytes after Done are ignored.
Result<bool> UpstreamStream::take_chunked(std::string_view bytes,
                                          std::function<bool(std::string_view)> const& deliver) {
    while (!bytes.empty() && m_chunk != Chunk::Done) {
        if (m_chunk == Chunk::Data) {
            // A chunk need not be whole to go on: of a 100-byte chunk with 40 bytes here, those 40
            // are delivered and 60 stay in `m_remaining`.
            std::string_view const piece =
                bytes.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), m_remaining)));
            bytes.remove_prefix(piece.size());
            m_remaining -= piece.size();
            if (m_remaining == 0)
                m_chunk = Chunk::DataEnd;
            if (!deliver(piece))
                return Error("stopped");
            continue;
        }
        std::size_t const line_end = bytes.find('\n');
        std::string_view const part = bytes.substr(0, line_end);
        // Checked before appending and together with what earlier calls kept, so a line spread
        // over many reads is bounded too.
        if (m_line.size() + part.size() > max_chunk_line)
            return Error("malformed chunk");
        m_line += part;
        if (line_end == std::string_view::npos)
            break;
        bytes.remove_prefix(line_end + 1);
        // A view into `m_line`, which therefore must not be cleared before the line has been
        // handled below.
        std::string_view line = m_line;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (m_chunk == Chunk::Size) {
            m_remaining = TRY(chunk_size(line));
            m_chunk = m_remaining == 0 ? Chunk::Trailer : Chunk::Data;
        } else if (m_chunk == Chunk::DataEnd) {
            // Only a bare line end may follow a chunk's data; anything else means the data did not
            // match its announced size.
            if (!line.empty())
                return Error("malformed chunk");
            m_chunk = Chunk::Size;
        } else if (line.empty()) {
            // Trailer lines with text fall through and are dropped; the empty one ends the body.
            m_chunk = Chunk::Done;
        }
        m_line.clear();
    }
    return m_chunk == Chunk::Done;
}

} // namespace tamsu
