#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The reading of one preview request head, apart from any socket so that it can be fed any bytes.

// OPTIONS is the question a page asks before it reads across origins.
enum class PreviewMethod { Get, Head, Options, Other };

enum class RangeForm { None, From, Suffix };

// A Range header value: from `start` (to `end` when `has_end`), or the last `end` bytes.
struct ByteRange {
    RangeForm form = RangeForm::None;
    std::uint64_t start = 0;
    bool has_end = false;
    std::uint64_t end = 0;
};

struct PreviewRequest {
    PreviewMethod method = PreviewMethod::Other;
    // The target without its query and leading "/", percent-decoded, as UTF-8 text.
    std::string decoded_target;
    ByteRange range;
    // The Host header's value when the head carries exactly one.
    std::optional<std::string> host;
};

// Gathers the head of one request from the receives of its connection.
class PreviewHeadReader {
  public:
    // Received bytes; true once the head is complete: the blank line that ends it has come, or
    // more than `head_limit` bytes without it (an overlong head is answered from what came).
    bool add(std::string_view bytes);
    std::string const& received() const { return m_received; }

    static constexpr std::size_t receive_size = 1024;
    static constexpr std::size_t head_limit = 16384;

  private:
    std::string m_received;
};

// Everything received of the request, head and any bytes after it.
PreviewRequest parse_preview_request(std::string_view received);

// The first line whose name is "range" in any letter case, directly followed by ":".
std::optional<std::string_view> find_range_header(std::string_view received);

ByteRange parse_byte_range(std::string_view value);

// Whether a Host value names the server itself: "127.0.0.1:<port>" or "localhost:<port>". A page
// of another site whose name was made to point at the loopback sends its own name and is refused.
bool is_own_preview_host(std::string_view host, std::uint16_t port);

// The bytes of a file of `size` bytes that a range selects; none when it selects none.
struct ByteSpan {
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};
std::optional<ByteSpan> select_range(ByteRange const& range, std::uint64_t size);

} // namespace tamsu
