#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsu {

// One request as the gateway read it. Path and query are raw: never percent-decoded.
struct GatewayRequest {
    std::string method;
    std::string path;
    std::optional<std::string> query;
    // Names lower-cased; both trimmed; repeated names kept in order.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::optional<std::string_view> header(std::string_view lower_name) const;
};

// What a stranger on the network may make the server hold: bounded per line, in count, in body
// size and in time.
struct GatewayLimits {
    std::size_t max_line = 8192;
    std::size_t max_headers = 100;
    std::size_t max_body = 8'388'608;
    // Connections of clients whose token was checked, at once.
    std::size_t max_connections = 64;
    // Connections not yet known (head unread, token unchecked, or a route that needs none); when
    // they are all taken, the oldest gives way to a newcomer.
    std::size_t max_strangers = 256;
    // How long a short request waits for a user slot to come free before it is refused.
    std::chrono::milliseconds slot_wait{10'000};
    std::chrono::milliseconds head_deadline{10'000};
    std::chrono::milliseconds body_deadline{30'000};
    // A relayed answer that is no event stream ends after this long.
    std::chrono::milliseconds answer_deadline{300'000};
};

// Gathers the head of one request from what its connection receives, line by line.
class GatewayHeadReader {
  public:
    enum class Progress { More, Done, Bad };

    explicit GatewayHeadReader(GatewayLimits const& limits) : m_limits(limits) {}

    // Takes received bytes; Done once the blank line (or the end of the stream, given as an empty
    // view) ends the head. Bytes after the head stay in `rest`.
    Progress add(std::string_view bytes);
    Progress end_of_stream();

    // Valid once Done: the request without its body, and the body's declared length.
    GatewayRequest& request() { return m_request; }
    std::uint64_t body_length() const { return m_body_length; }
    // How the body is framed: by its length, in chunks, or in a way this server does not read (a
    // transfer coding other than chunked, a length beside one, or more than one length), which is
    // refused.
    enum class Framing { Length, Chunked, Unreadable };
    Framing framing() const;
    std::string& rest() { return m_pending; }

  private:
    Progress take_line(std::string_view line);

    GatewayLimits m_limits;
    GatewayRequest m_request;
    std::string m_pending;
    bool m_have_request_line = false;
    std::size_t m_header_count = 0;
    std::uint64_t m_body_length = 0;
    bool m_have_length = false;
    bool m_length_ambiguous = false;
    std::optional<std::string> m_transfer_coding;
};

// Reads a chunked body as it arrives: chunk sizes, their data, and the trailer that ends it. The
// body may not grow past the limit, nor a size or trailer line past the line limit.
class ChunkedBodyReader {
  public:
    enum class Progress { More, Done, Bad };

    explicit ChunkedBodyReader(GatewayLimits const& limits) : m_limits(limits) {}

    // Appends the data to `body` (when given); bytes after the end are left unread in `bytes`.
    Progress add(std::string_view& bytes, std::string* body);

  private:
    enum class Part { Size, Data, DataEnd, Trailer };
    Progress take_line(std::string_view line);

    GatewayLimits m_limits;
    Part m_part = Part::Size;
    std::string m_line;
    std::uint64_t m_left = 0;
    std::uint64_t m_total = 0;
};

// An unsigned decimal with one optional "+"; anything else, an overflow included, gives 0.
std::uint64_t parse_content_length(std::string_view value);

// The head of a reply whose body follows; without a length the body ends with the connection.
std::string http_response_head(std::uint16_t status, std::string_view content_type,
                               std::optional<std::uint64_t> length, std::string_view extra_headers = {});
// The whole reply: head (Connection: close) and body.
std::string http_response_bytes(std::uint16_t status, std::string_view content_type, std::string_view body,
                                std::string_view extra_headers = {});
std::string_view http_reason(std::uint16_t status);

// Whether the client has closed its side (or its connection failed); never waits. A request is
// read whole before its answer, so a client that half-closes after it counts as gone too.
bool client_went_away(int socket);

// Writes every byte unless the peer goes away; errors are not reported.
void send_all(int socket, std::string_view bytes);
// A JSON body goes redacted (and as "{}" when it is no JSON).
void write_http_response(int socket, std::uint16_t status, std::string_view content_type,
                         std::string_view body);

inline constexpr std::string_view json_content_type = "application/json; charset=utf-8";

// {"error": message}, compact.
std::string error_json_body(std::string_view message);
void write_json_error(int socket, std::uint16_t status, std::string_view message);

// The first parameter of that exact name, "+" and "%XX" decoded, invalid UTF-8 replaced.
std::optional<std::string> query_param(std::optional<std::string> const& query, std::string_view name);

} // namespace tamsu
