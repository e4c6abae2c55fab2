#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <filesystem>

namespace tamsu {

// Where the user's work lies. Both workspace locations are read from their runtime files on every
// call, so a location written elsewhere, or edited by hand, counts at the next call.

// The folder named in runtime/active-workspace.txt when it names an existing folder, else the base
// folder.
Result<std::filesystem::path> active_workspace_dir(AppEnv const& env);

// The folder named in runtime/base-workspace.txt when it names an existing folder, else
// Documents/Tamsu, which is then created. Either way the projects and sessions folders are made.
Result<std::filesystem::path> base_workspace_dir(AppEnv const& env);

// A location's folder, for a caller that keeps it between calls.
struct WorkspaceLocation {
    std::filesystem::path folder;
    // A location file names a folder that is not there, and this one stands in for it: the named
    // folder counts again once it is back, so this one is not worth keeping.
    bool stand_in = false;
};

// What `active_workspace_dir` and `base_workspace_dir` give, with whether it stands in.
Result<WorkspaceLocation> locate_active_workspace(AppEnv const& env);
Result<WorkspaceLocation> locate_base_workspace(AppEnv const& env);

// Creates the base folder with its projects and sessions folders; gives back `base` unchanged.
Result<std::filesystem::path> ensure_base_layout(std::filesystem::path const& base);

// The user's home folder, the root of the scope "home".
Result<std::filesystem::path> home_dir();

// The folder of one project per subfolder, inside the base folder.
std::filesystem::path projects_root(std::filesystem::path const& base);

// The folder of the dated workspaces, inside the base folder.
std::filesystem::path sessions_root(std::filesystem::path const& base);

// The data folder that every workspace keeps its records in.
std::filesystem::path workspace_data_dir(std::filesystem::path const& workspace);

} // namespace tamsu
