#pragma once

#include "core/snapshots/git_runs.h"
#include "core/support/result.h"

#include <filesystem>

namespace tamsu {

// Stages into the private index only what its stat data say changed since the last snapshot,
// instead of a walk and an add of the whole workspace by git. False, with nothing staged, when the
// full staging must do it: no index yet, one this reader leaves to git, a size guard that would
// act, an embedded repository, or a git run that failed. A damaged index is removed first, so
// that the full staging starts afresh rather than failing on it.
Result<bool> stage_changes(WorkspaceGit const& git, std::filesystem::path const& index);

} // namespace tamsu
