#pragma once

#include "core/snapshots/git_runs.h"

#include <optional>
#include <string>

namespace tamsu {

// A snapshot ref that git cannot follow, told apart from one that is not there: overwriting it with
// a new root would leave every earlier snapshot unreachable.

// What is wrong with the ref when it exists and names no commit that can be read ("names <id>,
// which is no commit that can be read", "cannot be read"); none when the ref is simply absent.
std::optional<std::string> ref_damage(WorkspaceGit const& git, std::string const& ref);

// The newest commit of the ref's own log that can still be read, or none.
std::optional<std::string> last_readable_logged_commit(WorkspaceGit const& git, std::string const& ref);

// Whether `id` names a commit whose object can be read.
bool readable_commit(WorkspaceGit const& git, std::string const& id);

} // namespace tamsu
