#pragma once

#include "core/provenance/provenance_record.h"
#include "core/support/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tamsu {

// Byte-exact copies of recorded file versions under .veyra/versions, named by path and version.
// The provenance log is their only index.

constexpr std::uint64_t saved_copy_limit = 5'000'000;
constexpr std::uint64_t versions_store_budget = 200'000'000;

// The regular file's bytes when it holds at most `limit` bytes; none when larger, unreadable, a
// link, or anything but a regular file.
std::optional<std::string> read_file_capped(std::filesystem::path const& path, std::uint64_t limit);

// ".veyra/versions/data/results.v3.csv" for version 3 of "data/results.csv".
std::string saved_version_path(std::string_view relative_path, std::uint32_t version);

// Folders whose new entries must reach the disk before a record may name a copy in them. Many
// copies into one folder then cost one flush of it rather than one each.
class FolderSyncs {
  public:
    void add(std::filesystem::path folder);
    // Flushes every folder added; false when any of them failed.
    bool sync_all();

  private:
    std::set<std::filesystem::path> m_folders;
};

// Saves a copy of a workspace file (its "/"-joined relative name) as the given version; none when
// it cannot or may not be copied (hidden, outside, not a regular file, over the limit, changing
// while read). Never reports why. The copy is on the disk, its name too, when this returns.
std::optional<VersionSnapshot> save_version_snapshot(std::filesystem::path const& workspace,
                                                     std::string_view relative_path, std::uint32_t version,
                                                     std::uint64_t limit);
// The same with the folders to flush left in `pending`: the copy is durable once they are.
std::optional<VersionSnapshot> save_version_snapshot(std::filesystem::path const& workspace,
                                                     std::string_view relative_path, std::uint32_t version,
                                                     std::uint64_t limit, FolderSyncs& pending);

// Deletes the oldest copies (then the smaller, then by path) until the store holds at most
// `budget` bytes. Links are never entered, counted or deleted.
void prune_versions_store(std::filesystem::path const& workspace,
                          std::uint64_t budget = versions_store_budget);

// The saved bytes of a version, checked against its record.
Result<std::string> load_saved_version(std::filesystem::path const& workspace, std::string_view path,
                                       std::uint32_t version);

// Whether the file's current bytes equal the saved copy of that version.
Result<bool> compare_saved_version(std::filesystem::path const& workspace, std::string_view path,
                                   std::uint32_t version);

} // namespace tamsu
