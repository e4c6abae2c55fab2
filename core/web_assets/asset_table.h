#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tamsu {

// One file of the front end as stored: its URL path ("/index.html") and its Brotli stream.
struct AssetEntry {
    std::string_view key;
    std::string_view compressed;
};

// The front end's files keyed by URL path. They stay compressed and each lookup decodes its file
// into a fresh buffer. Nothing changes after construction, so any number of threads may look up
// at once.
class FrontendAssets {
  public:
    // The keys are copied; the compressed bytes are not and must outlive the table.
    FrontendAssets(std::span<AssetEntry const> entries, std::vector<std::string> script_hashes);

    // The decoded file, or none when the key is absent or its stream does not decode.
    std::optional<std::string> lookup(std::string_view key) const;

    // The keys in the order they were given.
    std::vector<std::string> const& keys() const { return m_keys; }

    // One Content-Security-Policy source ('sha256-<base64>') per script file.
    std::vector<std::string> const& script_hashes() const { return m_script_hashes; }

  private:
    // Lets lookups hash a string_view without building a std::string.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    std::vector<std::string> m_keys;
    std::unordered_map<std::string, std::string_view, KeyHash, std::equal_to<>> m_compressed_by_key;
    std::vector<std::string> m_script_hashes;
};

} // namespace tamsu
