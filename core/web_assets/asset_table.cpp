/*
 * Holds the front end's compressed files in a hash map and decodes one on each lookup. The map
 * owns its keys but only views the streams, and the decoder state lives for a single call, so
 * lookups share no mutable data.
 */
#include "core/web_assets/asset_table.h"

#include <algorithm>
#include <brotli/decode.h>
#include <cstdint>
#include <memory>

namespace tamsu {

namespace {

using DecoderPointer = std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)>;

// The whole stream decoded, or none unless it is one complete Brotli stream with nothing after it.
std::optional<std::string> brotli_decode(std::string_view compressed) {
    DecoderPointer const decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr),
                                 &BrotliDecoderDestroyInstance);
    if (!decoder)
        return std::nullopt;
    std::size_t available_in = compressed.size();
    auto const* next_in = reinterpret_cast<std::uint8_t const*>(compressed.data());
    std::string decoded;
    std::size_t used = 0;
    while (true) {
        // The buffer grows to 4096, 8192, 16384 bytes and so on. Growing may move it, so the
        // output pointer is worked out anew from `used` on each pass.
        decoded.resize(std::max<std::size_t>(4096, 2 * decoded.size()));
        std::size_t available_out = decoded.size() - used;
        auto* next_out = reinterpret_cast<std::uint8_t*>(decoded.data() + used);
        BrotliDecoderResult const result = BrotliDecoderDecompressStream(
            decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
        used = decoded.size() - available_out;
        if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
            continue;
        // All the input is handed over at once, so a request for more means a truncated stream;
        // leftover input means bytes after its end.
        if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0)
            return std::nullopt;
        decoded.resize(used);
        return decoded;
    }
}

} // namespace

FrontendAssets::FrontendAssets(std::span<AssetEntry const> entries, std::vector<std::string> script_hashes)
    : m_script_hashes(std::move(script_hashes)) {
    m_keys.reserve(entries.size());
    m_compressed_by_key.reserve(entries.size());
    for (AssetEntry const& entry : entries) {
        m_keys.emplace_back(entry.key);
        // For a repeated key the map keeps the first entry, while `m_keys` lists both.
        m_compressed_by_key.emplace(entry.key, entry.compressed);
    }
}

std::optional<std::string> FrontendAssets::lookup(std::string_view key) const {
    auto const found = m_compressed_by_key.find(key);
    if (found == m_compressed_by_key.end())
        return std::nullopt;
    return brotli_decode(found->second);
}

} // namespace tamsu
