#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Which folders count as workspaces of the runs index: the base folder, its plain subfolders, the
// folders under its projects and sessions folders, and projects imported in place elsewhere.

// The registered workspaces of `base`, sorted by path parts and without repeats. Never fails:
// what cannot be listed adds nothing.
std::vector<std::filesystem::path> list_index_workspaces(std::filesystem::path const& base);

// The folders the given project folders stand for (their record's source folder, else
// themselves, canonical where possible); folders without a project record are dropped.
std::vector<std::filesystem::path> project_workspace_folders(std::span<std::filesystem::path const> projects);

// The canonical path of `workspace` when it is a registered workspace inside the base folder or a
// project; else the base folder's error, "workspace unavailable" or "workspace is not registered".
Result<std::filesystem::path> resolve_registered_workspace(AppEnv const& env, std::string_view workspace);

// The innermost registered workspace of `base` that holds the canonical `file`; none when no
// workspace holds it.
std::optional<std::filesystem::path> workspace_holding(std::filesystem::path const& base,
                                                       std::filesystem::path const& file);

// The names of a path, without empty and "." names after the first.
std::vector<std::string> path_parts(std::filesystem::path const& path);

// Whether `folder` is `path` or one of its ancestors, name by name.
bool parts_contain(std::vector<std::string> const& folder, std::vector<std::string> const& path);

} // namespace tamsu
