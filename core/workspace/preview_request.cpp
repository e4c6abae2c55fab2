/*
 * Turns the raw bytes of an HTTP request head into a method, a decoded target, a byte range and a
 * host, and works out which bytes of a file the range selects. PreviewHeadReader collects bytes
 * until the head is complete; parse_preview_request then reads what was received. A range it
 * cannot read becomes the form None rather than an error, and select_range answers that form with
 * the whole of a file that is not empty. Parsing only reports the host; comparing it with the
 * server's own names is a separate call.
 */
#include "core/workspace/preview_request.h"

#include "core/support/ascii_text.h"
#include "core/support/percent_encoding.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <limits>
#include <utility>

namespace tamsu {

namespace {

bool is_ascii_space(char character) {
    return character == ' ' || character == '\t' || character == '\n' || character == '\r' ||
           character == '\f' || character == '\v';
}

// Takes the word off the front of `line`, so the next call continues behind it: on a request line
// the first call gives the method, the second the target.
std::optional<std::string_view> next_word(std::string_view& line) {
    std::size_t start = 0;
    while (start < line.size() && is_ascii_space(line[start]))
        ++start;
    if (start == line.size())
        return std::nullopt;
    std::size_t end = start;
    while (end < line.size() && !is_ascii_space(line[end]))
        ++end;
    std::string_view const word = line.substr(start, end - start);
    line.remove_prefix(end);
    return word;
}

std::optional<std::uint64_t> parse_offset(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char const character : text) {
        if (character < '0' || character > '9')
            return std::nullopt;
        auto const digit = static_cast<std::uint64_t>(character - '0');
        // Tested before multiplying, as unsigned arithmetic would wrap silently. At
        // 1844674407370955161 a further digit 5 still fits and gives the largest 64-bit value,
        // while a 6 is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The value of the one Host line of the head; none when there is none or more than one.
std::optional<std::string> find_host_header(std::string_view head) {
    std::optional<std::string> host;
    bool first_line = true;
    while (!head.empty()) {
        std::size_t const line_end = head.find('\n');
        std::string_view line = head.substr(0, line_end);
        head = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (std::exchange(first_line, false))
            continue;
        // The head ends here; a line of the body that starts with "host:" must not count.
        if (line.empty())
            break;
        if (!starts_with_ignoring_ascii_case(line, "host:"))
            continue;
        if (host)
            return std::nullopt;
        host = std::string(trim_white_space(line.substr(5)));
    }
    return host;
}

} // namespace

std::optional<std::string_view> find_range_header(std::string_view received) {
    while (true) {
        std::size_t const line_end = received.find('\n');
        std::string_view const line = received.substr(0, line_end);
        // The view borrows from `received` and may still end in a carriage return, which
        // parse_preview_request trims off with the blanks.
        if (line.size() >= 6 && starts_with_ignoring_ascii_case(line, "range:"))
            return line;
        if (line_end == std::string_view::npos)
            return std::nullopt;
        received.remove_prefix(line_end + 1);
    }
}

ByteRange parse_byte_range(std::string_view value) {
    if (value.size() <= 5 || !value.starts_with("bytes="))
        return {};
    std::string_view const ranges = value.substr(6);
    // Several ranges in one header are treated as no range, so "bytes=0-1,5-6" leads to the whole
    // file.
    if (ranges.find(',') != std::string_view::npos)
        return {};
    std::size_t const dash = ranges.find('-');
    if (dash == std::string_view::npos)
        return {};
    std::string_view const start_text = trim_white_space(ranges.substr(0, dash));
    std::string_view const end_text = trim_white_space(ranges.substr(dash + 1));
    if (!start_text.empty()) {
        auto const start = parse_offset(start_text);
        if (!start)
            return {};
        if (end_text.empty())
            return {RangeForm::From, *start, false, 0};
        auto const end = parse_offset(end_text);
        if (!end)
            return {};
        return {RangeForm::From, *start, true, *end};
    }
    // No start means the last bytes: "bytes=-500" is a suffix of 500. A lone "-" fails here, since
    // an empty text is no number.
    auto const length = parse_offset(end_text);
    if (!length)
        return {};
    return {RangeForm::Suffix, 0, true, *length};
}

bool is_own_preview_host(std::string_view host, std::uint16_t port) {
    std::string const suffix = ":" + std::to_string(port);
    if (!host.ends_with(suffix))
        return false;
    host.remove_suffix(suffix.size());
    return host == "127.0.0.1" || equals_ignoring_ascii_case(host, "localhost");
}

// In a file of 10 bytes, 2-100 is cut to first 2 and length 8, a suffix of 4 gives first 6, and a
// suffix of 20 starts at 0. A start of 10, the range 5-2 and a suffix of 0 select nothing, and
// neither does any range of an empty file.
std::optional<ByteSpan> select_range(ByteRange const& range, std::uint64_t size) {
    std::uint64_t first = 0;
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (range.form == RangeForm::From) {
        first = range.start;
        if (range.has_end && range.end < last)
            last = range.end;
    } else if (range.form == RangeForm::Suffix) {
        first = range.end <= size ? size - range.end : 0;
    }
    if (size == 0 || last < first || first >= size)
        return std::nullopt;
    return ByteSpan{first, last - first + 1};
}

bool PreviewHeadReader::add(std::string_view bytes) {
    // The blank line may straddle two receives; only the new bytes and the three before them can
    // hold its first occurrence.
    std::size_t const search_from = m_received.size() < 3 ? 0 : m_received.size() - 3;
    m_received.append(bytes);
    return m_received.find("\r\n\r\n", search_from) != std::string::npos || m_received.size() > head_limit;
}

PreviewRequest parse_preview_request(std::string_view received) {
    PreviewRequest request;
    std::string const text = decode_utf8_lossy(received);
    std::string_view line = std::string_view(text).substr(0, text.find('\n'));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    auto const method = next_word(line);
    if (method == "GET")
        request.method = PreviewMethod::Get;
    else if (method == "HEAD")
        request.method = PreviewMethod::Head;
    else if (method == "OPTIONS")
        request.method = PreviewMethod::Options;
    std::string_view target = next_word(line).value_or("/");
    target = target.substr(0, target.find('?'));
    while (target.starts_with('/'))
        target.remove_prefix(1);
    // Escapes are decoded after the query and the leading slashes are gone, so an escaped "?" or
    // "/" stays part of the name. The decoded bytes need not be UTF-8, hence the second lossy
    // decoding.
    request.decoded_target = decode_utf8_lossy(decode_form_escapes(target));
    if (auto const header = find_range_header(text)) {
        std::string_view const value = header->substr(header->find(':') + 1);
        request.range = parse_byte_range(trim_white_space(value));
    }
    request.host = find_host_header(text);
    return request;
}

} // namespace tamsu
