#pragma once

#include "core/snapshots/git_runs.h"
#include "core/support/result.h"

#include <chrono>
#include <filesystem>
#include <set>

namespace tamsu {

// Keeps a snapshot repository small and usable between snapshots, under the snapshot lock.

// Packs loose objects and prunes unreachable ones by git's own "gc --auto" rules, in the
// foreground, so that no git of it is left working when the next snapshot starts.
Result<void> pack_repository(WorkspaceGit const& git);

// How old a temporary object file or a lock file in ".git" must be before it counts as left by a
// git that was killed: git itself holds them for moments only.
inline constexpr std::chrono::hours git_leftover_age{1};

// Removes what a killed git leaves in the repository folder `git_folder`: temporary object and pack
// files, and the lock files of the refs and object lists that the snapshots write, once they are
// older than `git_leftover_age`; nothing else, never the user's index lock.
void sweep_git_leftovers(std::filesystem::path const& git_folder);

// The temporary object and pack files in `git_folder` now.
std::set<std::filesystem::path> git_temporaries(std::filesystem::path const& git_folder);

// After a snapshot that failed: removes the temporary files that appeared since `before` and that
// no process holds open, so a failed write leaves no garbage behind for an hour while another git
// of the user's, at work in the same repository, keeps its own.
void remove_new_git_temporaries(std::filesystem::path const& git_folder,
                                std::set<std::filesystem::path> const& before);

} // namespace tamsu
