/*
 * Reads one request head and, where there is one, its chunked body from received bytes, then
 * builds and sends the reply. Both readers keep a partial line between calls to add, pass each
 * complete line to their own take_line, and report More, Done or Bad. The head reader must reach
 * Done before framing tells how the body is to be read, and the bytes left in rest then belong to
 * that body. Replies go through write_http_response, which redacts JSON before the length is
 * counted.
 */
#include "core/gateway/gateway_http.h"

#include "core/gateway/json_redactor.h"
#include "core/support/hex.h"
#include "core/support/json.h"
#include "core/support/percent_encoding.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace tamsu {

namespace {

// Splits at runs of Unicode white space, dropping empty pieces.
std::vector<std::string_view> white_space_pieces(std::string_view text) {
    // Walks one UTF-8 character at a time, so that white space of several bytes is recognised
    // whole. `start` marks where the current piece began; when two spaces meet, index equals start
    // and no empty piece is added.
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    std::size_t index = 0;
    while (index < text.size()) {
        // At least one byte is taken, so the loop moves on even where the helper gives a length of
        // 0.
        std::size_t const length =
            std::max<std::size_t>(1, utf8_sequence_length(static_cast<unsigned char>(text[index])));
        std::string_view const character = text.substr(index, length);
        std::string_view const trimmed = trim_white_space(character);
        if (trimmed.empty()) {
            if (index > start)
                pieces.push_back(text.substr(start, index - start));
            start = index + character.size();
        }
        index += character.size();
    }
    if (start < text.size())
        pieces.push_back(text.substr(start));
    return pieces;
}

// Leading white space stays. The offset is found by subtracting pointers, which needs the trimmed
// view to point into `text`; an empty result returns before that.
std::string_view trim_end(std::string_view text) {
    std::string_view const trimmed = trim_white_space(text);
    if (trimmed.empty())
        return trimmed;
    return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

} // namespace

// The name must be given in lower case, since take_line stores names that way and the comparison
// is exact. Of repeated headers the first wins, and the view points into this request's own
// storage.
std::optional<std::string_view> GatewayRequest::header(std::string_view lower_name) const {
    for (auto const& [name, value] : headers) {
        if (name == lower_name)
            return value;
    }
    return std::nullopt;
}

std::uint64_t parse_content_length(std::string_view value) {
    if (!value.empty() && value.front() == '+')
        value.remove_prefix(1);
    if (value.empty())
        return 0;
    std::uint64_t number = 0;
    for (char const digit : value) {
        if (digit < '0' || digit > '9')
            return 0;
        auto const add = static_cast<std::uint64_t>(digit - '0');
        // Tests before multiplying, as unsigned overflow would wrap silently. For
        // 18446744073709551615 the last step compares 1844674407370955161 with (max - 5) / 10,
        // which is the same, and passes; ending in 6 instead, the bound is one lower and the
        // result is 0.
        if (number > (UINT64_MAX - add) / 10)
            return 0;
        number = number * 10 + add;
    }
    return number;
}

// The first line must be the request line, and those after it are headers until a blank one gives
// Done. The line still carries its line break, which the trimming removes.
GatewayHeadReader::Progress GatewayHeadReader::take_line(std::string_view line) {
    if (!is_valid_utf8(line))
        return Progress::Bad;
    if (!m_have_request_line) {
        auto const pieces = white_space_pieces(line);
        // A method and a target are enough; the version after them is not looked at.
        if (pieces.size() < 2)
            return Progress::Bad;
        m_request.method = std::string(pieces[0]);
        std::string_view const target = pieces[1];
        // Only the first "?" splits: "/a?b=1?c" has the path "/a" and the query "b=1?c". "/a?" has
        // an empty query, which differs from having none.
        std::size_t const question = target.find('?');
        m_request.path = std::string(target.substr(0, question));
        if (question != std::string_view::npos)
            m_request.query = std::string(target.substr(question + 1));
        m_have_request_line = true;
        return Progress::More;
    }
    if (trim_end(line).empty())
        return Progress::Done;
    // Counted before the colon is looked for, so that lines skipped for lacking one use up the
    // limit too.
    if (++m_header_count > m_limits.max_headers)
        return Progress::Bad;
    std::size_t const colon = line.find(':');
    if (colon == std::string_view::npos)
        return Progress::More;
    std::string name = to_lower_case(trim_white_space(line.substr(0, colon)));
    std::string value(trim_white_space(line.substr(colon + 1)));
    if (name == "content-length") {
        // A second length, or a list of them, is read one way here and another way elsewhere.
        m_length_ambiguous = m_length_ambiguous || m_have_length || value.find(',') != std::string::npos;
        m_body_length = parse_content_length(value);
        // Set only after the test above, which must see whether an earlier header gave a length.
        // Two equal lengths therefore count as ambiguous as well.
        m_have_length = true;
    } else if (name == "transfer-encoding") {
        // Repeated headers add codings, as a comma does.
        m_transfer_coding = m_transfer_coding ? *m_transfer_coding + "," + value : value;
    }
    m_request.headers.emplace_back(std::move(name), std::move(value));
    return Progress::More;
}

GatewayHeadReader::Progress GatewayHeadReader::add(std::string_view bytes) {
    m_pending.append(bytes);
    while (true) {
        std::size_t const end = m_pending.find('\n');
        if (end == std::string::npos) {
            // A line may not grow past the limit while its end is awaited.
            return m_pending.size() > m_limits.max_line ? Progress::Bad : Progress::More;
        }
        // The newline counts: with a limit of 8192, a line of 8191 bytes and its newline still
        // passes.
        if (end + 1 > m_limits.max_line)
            return Progress::Bad;
        // Copied out first, because erasing from m_pending would invalidate a view into it. After
        // the blank line, what stays in m_pending is the start of the body.
        std::string const line = m_pending.substr(0, end + 1);
        m_pending.erase(0, end + 1);
        Progress const progress = take_line(line);
        if (progress != Progress::More)
            return progress;
    }
}

// With neither header the answer is Length and the body length stays 0. Two "chunked" headers were
// joined to "chunked,chunked", which is not equal to "chunked" and so is unreadable.
GatewayHeadReader::Framing GatewayHeadReader::framing() const {
    if (m_length_ambiguous)
        return Framing::Unreadable;
    if (!m_transfer_coding)
        return Framing::Length;
    // A length beside a coding is how one request is read as two by different servers.
    if (m_have_length || to_lower_case(trim_white_space(*m_transfer_coding)) != "chunked")
        return Framing::Unreadable;
    return Framing::Chunked;
}

GatewayHeadReader::Progress GatewayHeadReader::end_of_stream() {
    // A head cut short after its request line ends normally; before it, there is no request.
    if (!m_have_request_line) {
        if (m_pending.empty())
            return Progress::Bad;
        std::string const line = std::exchange(m_pending, {});
        if (take_line(line) == Progress::Bad)
            return Progress::Bad;
        return Progress::Done;
    }
    if (!m_pending.empty()) {
        // Emptied here so that rest() does not hand out the unfinished header line as body bytes.
        std::string const line = std::exchange(m_pending, {});
        if (take_line(line) == Progress::Bad)
            return Progress::Bad;
    }
    return Progress::Done;
}

// Goes from Size to Data to DataEnd and back to Size until a size of 0 leads to Trailer. For "4",
// "abcd", an empty line, "0" and an empty line, the first sets m_left to 4, add consumes the data,
// and the last gives Done.
ChunkedBodyReader::Progress ChunkedBodyReader::take_line(std::string_view line) {
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    switch (m_part) {
    case Part::Size: {
        // Extensions after ";" are allowed and ignored.
        std::string_view const digits = trim_white_space(line.substr(0, line.find(';')));
        // Fifteen hex digits hold at most 60 bits, so multiplying by 16 below cannot overflow.
        // Leading zeros count as digits too.
        if (digits.empty() || digits.size() > 15)
            return Progress::Bad;
        std::uint64_t size = 0;
        for (char const digit : digits) {
            auto const value = hex_digit_value(digit);
            if (!value)
                return Progress::Bad;
            size = size * 16 + *value;
        }
        // Refuses on the announced size, before its data arrives. With the default limit of
        // 8388608, a first chunk of "800000" is just allowed and "800001" is not.
        if (m_total + size > m_limits.max_body)
            return Progress::Bad;
        m_left = size;
        m_part = size == 0 ? Part::Trailer : Part::Data;
        return Progress::More;
    }
    case Part::DataEnd:
        // The data must be followed directly by a line break; anything else means that the
        // announced size and the data disagree.
        if (!line.empty())
            return Progress::Bad;
        m_part = Part::Size;
        return Progress::More;
    case Part::Trailer:
        // Trailer lines count towards the body's limit, so that they cannot go on for ever.
        m_total += line.size();
        if (m_total > m_limits.max_body)
            return Progress::Bad;
        return line.empty() ? Progress::Done : Progress::More;
    // Data is consumed by add and does not come here as a line.
    case Part::Data:
        break;
    }
    return Progress::Bad;
}

ChunkedBodyReader::Progress ChunkedBodyReader::add(std::string_view& bytes, std::string* body) {
    while (!bytes.empty()) {
        if (m_part == Part::Data) {
            // The minimum is taken in 64 bits and is no larger than bytes.size(), so the cast
            // loses nothing. m_left is above 0 in this part, as a size of 0 goes to Trailer, so
            // each pass makes progress.
            std::size_t const take = static_cast<std::size_t>(std::min<std::uint64_t>(m_left, bytes.size()));
            if (body != nullptr)
                body->append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            m_left -= take;
            m_total += take;
            if (m_left == 0)
                m_part = Part::DataEnd;
            continue;
        }
        std::size_t const end = bytes.find('\n');
        // Without a newline this takes all the bytes, and the next call continues the same line.
        m_line.append(bytes.substr(0, end));
        if (m_line.size() > m_limits.max_line)
            return Progress::Bad;
        if (end == std::string_view::npos) {
            bytes = {};
            return Progress::More;
        }
        bytes.remove_prefix(end + 1);
        Progress const progress = take_line(std::exchange(m_line, {}));
        if (progress != Progress::More)
            return progress;
    }
    return Progress::More;
}

std::string_view http_reason(std::uint16_t status) {
    switch (status) {
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "OK";
    }
}

// `extra_headers` is inserted as it stands between two complete lines, so each header in it must
// end with its own "\r\n", or the Connection header would run into it.
std::string http_response_head(std::uint16_t status, std::string_view content_type,
                               std::optional<std::uint64_t> length, std::string_view extra_headers) {
    std::string head;
    head.reserve(200);
    head += "HTTP/1.1 ";
    head += std::to_string(status);
    head += ' ';
    head += http_reason(status);
    head += "\r\nContent-Type: ";
    head += content_type;
    if (length) {
        head += "\r\nContent-Length: ";
        head += std::to_string(*length);
    }
    head += "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\n";
    head += extra_headers;
    head += "Connection: close\r\n\r\n";
    return head;
}

std::string http_response_bytes(std::uint16_t status, std::string_view content_type, std::string_view body,
                                std::string_view extra_headers) {
    std::string bytes = http_response_head(status, content_type, body.size(), extra_headers);
    bytes += body;
    return bytes;
}

bool client_went_away(int socket) {
    // POLLRDHUP has to be asked for, while POLLHUP and POLLERR are reported unasked. The timeout
    // of 0 makes the call return at once.
    pollfd wanted{socket, POLLRDHUP, 0};
    return ::poll(&wanted, 1, 0) == 1 && (wanted.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void send_all(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which by
        // default ends the process. A send may take only part of the bytes, hence the loop.
        ssize_t const sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

void write_http_response(int socket, std::uint16_t status, std::string_view content_type,
                         std::string_view body) {
    // Every JSON answer, the gateway's own and those it relays, leaves without its secrets.
    if (is_json_content_type(content_type) && !body.empty())
        return send_all(socket, http_response_bytes(status, content_type, redacted_json_body(body)));
    // An empty JSON body also goes this way, so that redaction does not turn it into "{}".
    send_all(socket, http_response_bytes(status, content_type, body));
}

std::string error_json_body(std::string_view message) {
    Json body = Json::object();
    body["error"] = decode_utf8_lossy(message);
    return to_compact_json(body);
}

void write_json_error(int socket, std::uint16_t status, std::string_view message) {
    write_http_response(socket, status, json_content_type, error_json_body(message));
}

std::optional<std::string> query_param(std::optional<std::string> const& query, std::string_view name) {
    if (!query)
        return std::nullopt;
    std::string_view rest = *query;
    while (true) {
        std::size_t const end = rest.find('&');
        std::string_view const piece = rest.substr(0, end);
        std::size_t const equals = piece.find('=');
        // Splits first and decodes after, so an escaped "&" or "=" in a value does not cut it. In
        // "x=1&dir=%2Fa+b", dir gives "/a b"; "dir=" gives an empty string, and a bare "dir" is
        // passed over. The name itself is compared undecoded.
        if (equals != std::string_view::npos && piece.substr(0, equals) == name)
            return decode_utf8_lossy(decode_form_escapes(piece.substr(equals + 1)));
        if (end == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(end + 1);
    }
}

} // namespace tamsu
