#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The guard that every file operation passes: a root scope names a folder ("workspace", "base" or
// "home"), and a path is only ever resolved to an existing file or folder inside that folder.

// The folder of a root scope, as the locations give it (not canonical). No scope means
// "workspace".
Result<std::filesystem::path> resolve_root_scope(AppEnv const& env, std::optional<std::string> const& scope);

// The canonical path of the existing file or folder that `path` names inside `root`. Relative
// paths are joined to the root by text first, with "/" and "\" both separating names, so ".."
// cannot step through a link; the canonical result must then lie in the canonical root.
Result<std::filesystem::path> resolve_in_root(std::filesystem::path const& root, std::string_view path);

// Whether `folder` is `path` or one of its ancestors, compared name by name, never as a text
// prefix. Both are taken as canonical.
bool path_contains(std::filesystem::path const& folder, std::filesystem::path const& path);

// The canonical form of `path` relative to the canonical `root`, with "/" between names; none when
// the path cannot be made canonical or lies outside the root.
std::optional<std::string> workspace_relative_path(std::filesystem::path const& root,
                                                   std::filesystem::path const& path);

// The canonical form of a folder that a detached viewer names, when it is one of the user's
// workspaces: inside the base folder, the home folder itself, or a listed project's folder.
Result<std::filesystem::path> check_known_workspace(AppEnv const& env, std::string_view folder);

} // namespace tamsu
