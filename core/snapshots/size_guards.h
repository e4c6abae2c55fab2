#pragma once

#include "core/snapshots/git_runs.h"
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
// into the repository's object store, and what earlier snapshots left in the private index that
// staging, by leaving those paths out, does not touch.
struct StagingGuards {
    std::vector<std::string> large_files; // in git's order
    struct BulkFolder {
        std::string name;
        std::uint64_t total = 0;
    };
    std::vector<BulkFolder> bulk_folders; // in byte order of their names
    std::vector<std::string> indexed_large_files;
    std::vector<std::string> indexed_caches;
    // The other entries of the private index, in git's order.
    std::vector<std::string> indexed;
};

// The large files and bulk top-level folders of what the private index would hold after staging:
// its entries and the files not ignored, less the caches. A large file does not count towards its
// folder. Each path's size is read once.
Result<StagingGuards> guards_before_staging(WorkspaceGit const& git, std::filesystem::path const& index);

// ":(exclude,literal)" and the path: a staging pathspec that leaves exactly this path out, whatever
// characters it holds.
std::string exclude_pathspec(std::string const& path);

// Takes the large files that earlier snapshots kept out of the private index and reports every
// large file in one line on standard error.
Result<void> drop_large_files(WorkspaceGit const& git, std::filesystem::path const& index,
                              StagingGuards const& guards);

// Takes the entries inside the bulk folders that earlier snapshots kept out of the private index,
// and reports the folders in one line on standard error.
Result<void> drop_bulk_directories(WorkspaceGit const& git, std::filesystem::path const& index,
                                   StagingGuards const& guards);

} // namespace tamsu
