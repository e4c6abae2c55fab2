#pragma once

#include "core/support/json.h"
#include "core/support/result.h"
#include "core/support/unique_fd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The line protocol between the back end and the bridge scripts: one request, then one JSON
// reply line.

// The answer to one cell. An error inside the cell is an answer too: ok false and its text.
struct KernelReply {
    bool ok = false;
    std::string stdout_text;
    std::optional<std::string> result;
    std::optional<std::string> error;

    bool operator==(KernelReply const&) const = default;
};

// {ok, stdout, result, error}, in this order.
Json kernel_reply_json(KernelReply const& reply);

// A Python request: {"id": "<n>", "code": ...} compactly, with its line feed.
std::string python_request_line(std::uint64_t number, std::string_view code);

// One reply line. Members of the wrong type take their defaults; a line that is not JSON is
// "bad kernel response: {cause}".
Result<KernelReply> parse_kernel_reply(std::string_view line);

// Reads lines from a pipe through a buffer of fixed size.
class LineReader {
  public:
    static constexpr std::size_t buffer_size = 8192;

    LineReader() = default;
    explicit LineReader(UniqueFd fd) : m_fd(std::move(fd)) {}

    // The next line with its line feed (or what came before the end of the stream); none when the
    // stream ended before any byte of it.
    Result<std::optional<std::string>> read_line();

  private:
    UniqueFd m_fd;
    std::string m_pending;
};

} // namespace tamsu
