#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsu {

// The mirrors the Python set-ups fetch from instead of the public services, kept in
// runtime/mirrors.txt as the lines "pypi <url>" and "python <url>". Empty means unset.
struct MirrorSetting {
    std::string pypi;
    std::string python;

    bool operator==(MirrorSetting const&) const = default;
};

std::filesystem::path mirrors_file(std::filesystem::path const& app_data_dir);

// The stored mirrors; a missing, unreadable or damaged file reads as both unset, and lines that
// do not have the form "<key> <url>" with a known key are skipped.
MirrorSetting parse_mirrors_file(std::filesystem::path const& app_data_dir);
MirrorSetting parse_mirrors_text(std::string_view text);

// {"pypi": ..., "python": ...}, each "" when unset.
Json read_mirror_setting(AppEnv const& env);

// Stores the trimmed URLs (an empty one clears its mirror) after checking both.
Result<void> write_mirror_setting(AppEnv const& env, std::string_view pypi, std::string_view python);

// An http:// or https:// URL with a host, and without control characters, which would let a
// stored value break the file's lines or reach uv as something else than a URL.
Result<void> check_mirror_url(std::string_view url);

// The variables a uv run gets: the proxy setting's, then UV_DEFAULT_INDEX and
// UV_PYTHON_INSTALL_MIRROR for the mirrors that are set.
std::vector<std::pair<std::string, std::string>> apply_mirror_env(AppEnv const& env);

} // namespace tamsu
