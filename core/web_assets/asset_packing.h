#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// One file of a front-end build, ready to be embedded.
struct PackedFile {
    // "/" and the path below the build folder, with "/" between its parts.
    std::string key;
    // The file's bytes as a Brotli stream of the highest quality.
    std::string compressed;
};

struct PackedFrontend {
    // Sorted by key.
    std::vector<PackedFile> files;
    // One per ".js" file, in the order of the files.
    std::vector<std::string> script_hashes;
};

// Packs every regular file below `folder`, at any depth.
Result<PackedFrontend> pack_frontend_folder(std::filesystem::path const& folder);

// The Content-Security-Policy source that allows exactly this script: "'sha256-", the standard
// base64 (with padding) of the script's SHA-256, and "'".
std::string script_hash(std::string_view script);

} // namespace tamsu
