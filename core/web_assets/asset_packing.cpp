/*
 * Turns a folder of built front-end files into Brotli streams with URL-style keys, plus a policy
 * hash for each script. The folder is first listed into sorted keys, and each key is then mapped
 * back to a path, read and compressed. The first file that cannot be read or packed ends the run
 * with an error naming it, so a partial result is not returned.
 */
#include "core/web_assets/asset_packing.h"

#include "core/support/files.h"
#include "core/support/hashing.h"

#include <algorithm>
#include <array>
#include <brotli/encode.h>
#include <cstdint>
#include <openssl/evp.h>

namespace tamsu {

namespace {

Result<std::string> brotli_compress(std::string_view bytes) {
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
    if (size == 0)
        return Error("file too large to compress");
    std::string compressed(size, '\0');
    // `size` goes in as the buffer's capacity and comes back as the stream's real length, which
    // the resize below trims to.
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<std::uint8_t const*>(bytes.data()), &size,
                               reinterpret_cast<std::uint8_t*>(compressed.data())))
        return Error("brotli compression failed");
    compressed.resize(size);
    return compressed;
}

// The key of every regular file below `folder`, sorted, so the table does not depend on the order
// in which the file system lists a folder.
Result<std::vector<std::string>> keys_of_files_below(std::filesystem::path const& folder) {
    std::vector<std::string> keys;
    std::error_code error;
    std::filesystem::recursive_directory_iterator walk(folder, error);
    for (; !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
        if (walk->is_regular_file(error))
            keys.push_back("/" + walk->path().lexically_relative(folder).generic_string());
    }
    if (error)
        return Error("cannot list " + folder.string() + ": " + error.message());
    std::ranges::sort(keys);
    return keys;
}

} // namespace

Result<PackedFrontend> pack_frontend_folder(std::filesystem::path const& folder) {
    PackedFrontend packed;
    for (std::string& key : TRY(keys_of_files_below(folder))) {
        // The key's leading "/" has to go: joining a path with an absolute one would discard
        // `folder`.
        std::filesystem::path const path = folder / key.substr(1);
        auto bytes = read_file(path);
        if (!bytes)
            return bytes.error().with_prefix("cannot read " + path.string() + ": ");
        auto compressed = brotli_compress(*bytes);
        if (!compressed)
            return compressed.error().with_prefix("cannot pack " + path.string() + ": ");
        // The hash covers the uncompressed bytes, because a browser hashes the script it runs.
        // This test must come before `key` is moved from below.
        if (key.ends_with(".js"))
            packed.script_hashes.push_back(script_hash(*bytes));
        packed.files.push_back({std::move(key), std::move(*compressed)});
    }
    return packed;
}

std::string script_hash(std::string_view script) {
    std::array<std::uint8_t, 32> const digest = sha256(script);
    // Base64 takes four characters for every three bytes, and EVP_EncodeBlock adds a final NUL.
    std::array<unsigned char, 4 * ((digest.size() + 2) / 3) + 1> encoded{};
    // The 32 digest bytes give 4 * 11 = 44 characters; the returned length leaves out the NUL.
    int const length = EVP_EncodeBlock(encoded.data(), digest.data(), static_cast<int>(digest.size()));
    return "'sha256-" +
           std::string(reinterpret_cast<char const*>(encoded.data()), static_cast<std::size_t>(length)) + "'";
}

} // namespace tamsu
