#pragma once

#include "core/support/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tamsu {

// What keeps large files and bulk folders out of a workspace's snapshots. They stay in the
// workspace; only the private snapshot index loses them, at every snapshot while over the limit.

inline constexpr std::uint64_t large_file_limit = 20ull * 1024 * 1024;
inline constexpr std::uint64_t bulk_folder_limit = 50ull * 1024 * 1024;

// The size that counts for a staged path: the file it names, links followed; 0 for a folder or
// what cannot be examined.
std::uint64_t staged_size(std::filesystem::path const& workspace, std::string const& staged_path);

// The files that staging would add or update and that are large, in git's order: staging leaves
// them out, so that their content is never written into the repository's object store.
Result<std::vector<std::string>> large_files_to_stage(std::filesystem::path const& workspace,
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

// Takes every top-level folder whose files in `staged` reach the bulk limit out of the private
// index, and reports them in one line on standard error.
Result<void> drop_bulk_directories(std::filesystem::path const& workspace, std::filesystem::path const& index,
                                   std::vector<std::string> staged);

} // namespace tamsu
