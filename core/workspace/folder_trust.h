#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tamsu {

// Which folders may have their own agent configuration start programs: those the user trusted
// and those Tamsu made itself. The answers are kept in the app data folder, never in the folder,
// where whoever made it could plant one.

struct FolderAgentTrust {
    // True when the folder is trusted or its configuration would start nothing.
    bool trusted = false;
    // What its configuration would start (see `agent_config_programs`).
    std::vector<std::string> programs;
};

FolderAgentTrust folder_agent_trust(AppEnv const& env, std::filesystem::path const& folder);

// Records the folder as trusted; folders are compared by their canonical paths.
Result<void> trust_folder(AppEnv const& env, std::filesystem::path const& folder);

} // namespace tamsu
