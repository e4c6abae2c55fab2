#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"
#include "core/workspace/projects.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// Turning a folder the user picked into a project: adopted where it lies inside the base folder,
// pointed at from a new project folder ("in-place"), or copied into one ("copy").

// The line that marks the block an import appends to the copy's AGENTS.md.
inline constexpr std::string_view import_marker = "<!-- veyra-desktop:imported -->";

Result<ProjectEntry> import_project_core(AppEnv const& env, std::string_view path,
                                         std::optional<std::string> const& mode);

// Keeps snapshots out of an imported folder: its own git repository ignores the data folder, or,
// without one, the data folder holds the marker ".no-snapshots". Failures are ignored.
void mark_imported_folder(std::filesystem::path const& folder);

// Copies a tree whole, replacing files, recreating links with their own text (links that cannot
// be made are left out) and carrying each folder's permissions. Pipes, sockets and devices are
// passed over, and nothing is written through a link in the target.
Result<void> copy_tree(std::filesystem::path const& source, std::filesystem::path const& target);

} // namespace tamsu
