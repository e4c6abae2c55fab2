#pragma once

#include "core/provenance/provenance_record.h"
#include "core/support/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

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

// Copies and folders whose new content must reach the disk before a record may name a copy.
// Flushed together, the copies' writes overlap and share the file system's journal commits, and
// many copies into one folder cost one flush of it rather than one each.
class PendingFlushes {
  public:
    void add_file(std::filesystem::path file);
    void add_folder(std::filesystem::path folder);
    // Flushes every copy, then every folder; false when any of them failed.
    bool flush_all();

  private:
    std::vector<std::filesystem::path> m_files;
    std::set<std::filesystem::path> m_folders;
};

// Saves a copy of a workspace file (its "/"-joined relative name) as the given version; none when
// it cannot or may not be copied (hidden, outside, not a regular file, over the limit, changing
// while read). Never reports why. The copy is on the disk, its name too, when this returns.
std::optional<VersionSnapshot> save_version_snapshot(std::filesystem::path const& workspace,
                                                     std::string_view relative_path, std::uint32_t version,
                                                     std::uint64_t limit);
// The same with what is to be flushed left in `pending`: the copy is durable once it is.
std::optional<VersionSnapshot> save_version_snapshot(std::filesystem::path const& workspace,
                                                     std::string_view relative_path, std::uint32_t version,
                                                     std::uint64_t limit, PendingFlushes& pending);

// Deletes copies until the store holds at most `budget` bytes: first those of `first` (named as
// records name them, in that order), then the oldest (then the smaller, then by path). Links are
// never entered, counted or deleted.
void prune_versions_store(std::filesystem::path const& workspace,
                          std::uint64_t budget = versions_store_budget,
                          std::vector<std::string> const& first = {});

// The saved bytes of a version, checked against its record.
Result<std::string> load_saved_version(std::filesystem::path const& workspace, std::string_view path,
                                       std::uint32_t version);

// Whether the file's current bytes equal the saved copy of that version.
Result<bool> compare_saved_version(std::filesystem::path const& workspace, std::string_view path,
                                   std::uint32_t version);

} // namespace tamsu
