#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tamsu {

// Files longer than this are not shown: the whole content goes to the page in one answer.
inline constexpr std::uint64_t max_artifact_bytes = 25 * 1024 * 1024;

// A workspace file as the artifact viewers receive it.
struct ArtifactContent {
    // The path exactly as the caller gave it.
    std::string path;
    std::string mime;
    // "utf8" when `data` is the text itself, "base64" when it holds the bytes.
    std::string encoding;
    std::string data;
    // The length the file system reported before the read.
    std::uint64_t size = 0;
};

Json to_json(ArtifactContent const& content);

// Reads a file inside `root` whole, as text when its type is text or, for an unknown type, when
// its bytes are UTF-8 without a zero byte; else as base64.
Result<ArtifactContent> read_workspace_file(std::filesystem::path const& root, std::string_view path);

} // namespace tamsu
