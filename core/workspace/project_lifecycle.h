#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"
#include "core/workspace/projects.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tamsu {

// Making, opening and deleting projects under the projects folder of the base folder.

// The folder name for a display name: blanks and the characters that folder names cannot hold
// become "-", with no "-" or "." at either end; "project" when nothing is left.
std::string project_folder_name(std::string_view display_name);

struct CreatedProject {
    std::filesystem::path folder;
    ProjectMeta meta;
};

// Makes a new project folder under `parent`, named after the display name or with "-2" to "-99"
// when that name is taken, and writes its first record.
Result<CreatedProject> create_project_folder(std::filesystem::path const& parent,
                                             std::string_view display_name);

Result<ProjectEntry> create_project_core(AppEnv const& env, std::string_view display_name);

// A project made here loses only its record; an imported one loses its folder under the base
// folder, never the folder it was imported from.
Result<void> delete_project_core(AppEnv const& env, std::string_view id);

// The folder that holds the project's files: the source folder of a project imported in place.
Result<std::filesystem::path> project_folder_to_open(AppEnv const& env, std::string_view id);

} // namespace tamsu
