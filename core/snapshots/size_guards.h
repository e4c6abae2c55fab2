#pragma once

#include "core/support/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// What keeps large files and bulk folders out of a workspace's snapshots. They stay in the
// workspace; only the private snapshot index loses them, at every snapshot while over the limit.

inline constexpr std::uint64_t large_file_limit = 20ull * 1024 * 1024;
inline constexpr std::uint64_t bulk_folder_limit = 50ull * 1024 * 1024;

// The size that counts for a staged path: the file it names, links followed; 0 for a folder or
// what cannot be examined.
std::uint64_t staged_size(std::filesystem::path const& workspace, std::string const& staged_path);

// The caches Tamsu rewrites in a workspace's data folder (the runs index, its journals and a
// damaged one set aside): never staged and never counted, since every query would otherwise make
// a new snapshot of them. Every path that starts with this text.
inline constexpr std::string_view rewritten_caches = ".veyra/runs.db";
bool is_rewritten_cache(std::string_view staged_path);

// What the guards leave out, decided before staging so that nothing they drop is ever hashed
// into the repository's object store.
struct StagingGuards {
    std::vector<std::string> large_files; // in git's order
    struct BulkFolder {
        std::string name;
        std::uint64_t total = 0;
    };
    std::vector<BulkFolder> bulk_folders; // in byte order of their names
};

// The large files and bulk top-level folders of what the private index would hold after staging:
// its entries and the files not ignored, less the caches. A large file does not count towards its
// folder.
Result<StagingGuards> guards_before_staging(std::filesystem::path const& workspace,
                                            std::filesystem::path const& index);

// ":(exclude,literal)" and the path: a staging pathspec that leaves exactly this path out, whatever
// characters it holds.
std::string exclude_pathspec(std::string const& path);

// The paths of the private index, in git's order.
Result<std::vector<std::string>> staged_paths(std::filesystem::path const& workspace,
                                              std::filesystem::path const& index);

// Takes the large files of `staged` out of the private index and reports them, with
// `left_out_of_staging` (the large files that staging already left out), in one line on standard
// error. Answers the staged paths that stay.
Result<std::vector<std::string>> drop_large_files(std::filesystem::path const& workspace,
                                                  std::filesystem::path const& index,
                                                  std::vector<std::string> staged,
                                                  std::vector<std::string> const& left_out_of_staging);

// Takes the entries of `staged` inside the bulk folders out of the private index (what earlier
// snapshots kept of them), and reports the folders in one line on standard error.
Result<void> drop_bulk_directories(std::filesystem::path const& workspace, std::filesystem::path const& index,
                                   std::vector<std::string> const& staged,
                                   std::vector<StagingGuards::BulkFolder> const& bulk_folders);

} // namespace tamsu
