#pragma once

#include "core/support/result.h"
#include "core/updater/update_signature.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// What the update manifest ("latest.json") offers for this platform.
struct UpdateOffer {
    std::string version;
    std::string notes;
    std::string date;
    std::string url;
    // The base64 of the package's minisign signature file.
    std::string signature;
};

// The platform key of this build in the manifest's "platforms".
inline constexpr char update_platform[] = "linux-x86_64";

// Reads the manifest; nothing when it offers no version newer than `current_version`.
Result<std::optional<UpdateOffer>> read_update_manifest(std::string_view manifest,
                                                        std::string_view current_version);

// Whether version `a` comes after `b`; both "major.minor.patch", with an optional leading "v".
// A text that is no such version never counts as newer.
bool is_newer_version(std::string_view a, std::string_view b);

// Asks the endpoint for its manifest.
Result<std::optional<UpdateOffer>> check_for_update(std::string const& endpoint,
                                                    std::string_view current_version);

// Download progress: the expected length (0 when unknown) once, then the length of each piece as
// it arrives.
struct DownloadProgress {
    std::function<void(std::uint64_t expected_length)> started;
    std::function<void(std::uint64_t chunk_length)> progressed;
};

// Downloads the offered package into memory and checks its signature; nothing is written, and a
// package that fails the check, a download that fails half-way or a package longer than 1 GiB is
// refused.
Result<std::string> download_update(UpdateOffer const& offer, UpdateKey const& key,
                                    DownloadProgress const& progress);

// Installs a checked package (a gzip-compressed tar of the application folder's contents): it
// is unpacked into a new folder beside `install_dir`, which then takes the place of the
// installed one by two renames. Until the second rename the installed folder is untouched; a
// failure before it leaves nothing of the update behind.
Result<void> install_update(std::string_view package, std::filesystem::path const& install_dir);

} // namespace tamsu
