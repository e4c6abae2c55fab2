#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Commits the workspace's content to refs/veyra/snapshots/<branch> of its own repository through
// a private index, leaving HEAD, the branches and the repository's index as they are. True when a
// commit was written; false for the home folder, an opted-out workspace or nothing changed.
// All snapshots of the process run one after the other.
Result<bool> snapshot_workspace(std::filesystem::path const& workspace, std::string_view message);

// Keeps the workspace's repository small: sweeps what killed gits left and packs it by git's own
// rules. Never while a snapshot runs: it takes the snapshot lock. Nothing for a folder without a
// repository of its own.
Result<void> tidy_snapshot_repository(std::filesystem::path const& workspace);

// Whether the folder is the user's home folder (HOME, else USERPROFILE), which is never
// snapshotted and never watched.
bool is_home_folder(std::filesystem::path const& folder);

// The snapshot ref of a branch: "%" and "/" escaped so that every branch gets one flat name.
std::string snapshot_ref(std::string_view branch);

// The folders that a failed "add" names as repositories without a commit checked out.
std::vector<std::string> embedded_repo_paths(std::string_view add_error);

} // namespace tamsu
