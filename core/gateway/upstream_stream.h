#pragma once

#include "core/support/result.h"
#include "core/support/unique_fd.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// One GET to the agent server on a loopback connection of its own, whose answer is read as it
// comes: the gateway's event streams. The pooled HTTP client spends more on setting up each
// request than the agent server takes to send a stream's first event, and a stream never reuses
// its connection anyway, so this small client writes the request itself and reads the answer
// with bounds of its own.

struct UpstreamStreamRequest {
    // "http://127.x.x.x:port": nothing but a loopback address is ever connected to.
    std::string base_url;
    // Path and query, already encoded.
    std::string target;
    std::string password;
    std::size_t max_head = 16 * 1024;
    // From the connect to the end of the answer's head.
    std::chrono::milliseconds head_limit{30'000};
    // A body that sends nothing for this long ends.
    std::chrono::milliseconds idle_limit{30'000};
};

struct UpstreamStreamHead {
    std::uint16_t status = 0;
    std::optional<std::string> content_type;
    // Absent when the body is chunked or ends with the connection.
    std::optional<std::uint64_t> length;
};

// What ends a wait early. `must_end` is asked whenever the agent server's socket or the client's
// wakes the wait and at least every 100 ms; `client` (or -1) is watched so that its going wakes it.
struct StreamWatch {
    int client = -1;
    std::function<bool()> must_end;
};

// The error text of a wait that `must_end` ended; the caller knows why.
inline constexpr std::string_view stream_told_to_end = "ended by the gateway";

class UpstreamStream {
  public:
    // Connects, sends the request and reads the answer's head (interim 1xx heads skipped).
    // Errors: "the agent server is not on loopback", the connect's error, "the agent server
    // closed the connection before its answer", "the answer's head is too large", "the answer's
    // head took too long", "malformed answer head", or stream_told_to_end.
    static Result<UpstreamStream> open(UpstreamStreamRequest const& request, StreamWatch const& watch);

    UpstreamStreamHead const& head() const { return m_head; }

    // Passes the body on, chunked encoding removed, in pieces of at most a read buffer, until it
    // ends; `deliver` returns false to stop. Errors: "the agent server sent nothing for too
    // long", "the answer ended early", "malformed chunk", the read's error, "stopped" when
    // `deliver` refused, or stream_told_to_end.
    Result<void> relay_body(std::function<bool(std::string_view)> const& deliver, StreamWatch const& watch);

  private:
    enum class Chunk { Size, Data, DataEnd, Trailer, Done };

    UpstreamStream() = default;
    Result<void> read_head(UpstreamStreamRequest const& request, StreamWatch const& watch);
    // Decodes `bytes` and delivers what they carry; true once the body is complete.
    Result<bool> take_body(std::string_view bytes, std::function<bool(std::string_view)> const& deliver);
    Result<bool> take_chunked(std::string_view bytes, std::function<bool(std::string_view)> const& deliver);

    UniqueFd m_socket;
    UpstreamStreamHead m_head;
    std::chrono::milliseconds m_idle_limit{0};
    bool m_chunked = false;
    // Body bytes read with the head.
    std::string m_early_body;
    std::uint64_t m_remaining = 0;
    Chunk m_chunk = Chunk::Size;
    // The chunk size or trailer line read so far.
    std::string m_line;
};

} // namespace tamsu
