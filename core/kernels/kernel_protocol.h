#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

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
Json kernel_reply_json(KernelReply reply);

// A Python request: {"id": "<n>", "code": ...} compactly, with its line feed.
std::string python_request_line(std::uint64_t number, std::string_view code);

// One reply line. Members of the wrong type take their defaults; a line that is not JSON, or not
// UTF-8, is "bad kernel response: {cause}".
Result<KernelReply> parse_kernel_reply(std::string_view line);

// The most of a cell's output an answer carries; the rest gives way to `output_cut_marker`.
inline constexpr std::size_t kernel_output_limit = 8u << 20;

// The longest reply line read: room for the output limit written as JSON escapes.
inline constexpr std::size_t kernel_reply_line_limit = 64u << 20;

// What stands in for the output cut from a cell's answer: "\n[output cut: N bytes not shown]\n".
// The bridges write the same.
std::string output_cut_marker(std::uint64_t cut_bytes);

// The text within `kernel_output_limit` (cut at a character's start), the rest replaced by the
// marker. A text that a bridge cut already, and so ends in a marker, passes unchanged.
std::string cap_kernel_output(std::string text);

// Starts an R bridge's reply within its line: R cannot point its own standard output elsewhere,
// so what programs started by a cell print there arrives before it.
inline constexpr std::string_view r_reply_marker = "\x1etamsu-kernel-reply\x1e";

} // namespace tamsu
