// The preview server's reading of a request head: bytes arrive in pieces of any size, and
// whatever the head holds, the reading gives a method, a target and a range that the answer can
// trust.
#include "core/support/percent_encoding.h"
#include "core/support/utf8.h"
#include "core/workspace/preview_request.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size < 9)
        return 0;
    // The first bytes choose the file size that the range is applied to and the receive sizes.
    std::uint64_t file_size = 0;
    for (int index = 0; index < 8; ++index)
        file_size = file_size << 8 | data[index];
    file_size >>= data[8] % 64;
    std::string_view bytes(reinterpret_cast<char const*>(data) + 9, size - 9);

    tamsu::PreviewHeadReader reader;
    std::size_t piece = 1 + data[8] % tamsu::PreviewHeadReader::receive_size;
    bool complete = false;
    while (!bytes.empty() && !complete) {
        std::string_view const received = bytes.substr(0, piece);
        bytes.remove_prefix(received.size());
        complete = reader.add(received);
        piece = 1 + (piece * 7) % tamsu::PreviewHeadReader::receive_size;
    }
    std::string_view const head = reader.received();
    if (complete && head.find("\r\n\r\n") == std::string_view::npos &&
        head.size() <= tamsu::PreviewHeadReader::head_limit)
        std::abort();

    // Leading "/" go before decoding, so "%2F" may still lead the target; the token check
    // refuses that (an empty token), and the text is always valid UTF-8.
    tamsu::PreviewRequest const request = tamsu::parse_preview_request(head);
    if (!tamsu::is_valid_utf8(request.decoded_target))
        std::abort();
    if (auto const span = tamsu::select_range(request.range, file_size)) {
        if (span->length == 0 || span->first >= file_size || span->length > file_size - span->first)
            std::abort();
    }
    if (tamsu::decode_form_escapes(head).size() > head.size())
        std::abort();
    return 0;
}
