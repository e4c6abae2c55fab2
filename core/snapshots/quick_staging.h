#pragma once

#include "core/snapshots/git_runs.h"
#include "core/snapshots/workspace_changes.h"
#include "core/support/result.h"

#include <filesystem>
#include <optional>

namespace tamsu {

// What changed in the workspace since the last snapshot by the stat data of its private index,
// found without git; none when the full staging must do it: no index yet, one this reader leaves
// to git, an indexed file that became a folder. A damaged index is removed, so that the full
// staging starts afresh rather than failing on it.
std::optional<WorkspaceChanges> changes_since_last_snapshot(std::filesystem::path const& workspace,
                                                            std::filesystem::path const& index);

// Stages into the private index only the changes found, instead of a walk and an add of the whole
// workspace by git. False, with nothing staged, when the full staging must do it: no changes
// found, a size guard that would act, an embedded repository, or a git run that failed (which
// removes the index too).
Result<bool> stage_changes(WorkspaceGit const& git, std::filesystem::path const& index,
                           std::optional<WorkspaceChanges> changes);

} // namespace tamsu
