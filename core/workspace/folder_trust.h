#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"
#include "core/workspace/agent_config_effects.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tamsu {

// Which folders may have their own agent configuration take effect: those the user trusted and
// those Tamsu made itself, each for the configuration it held then. A configuration that changes
// afterwards waits for the user again. The answers are kept in the app data folder, never in the
// folder, where whoever made it could plant one.

struct FolderAgentTrust : AgentConfigEffects {
    // True when the folder is trusted for what its configuration holds now, or its configuration
    // does nothing that needs trust.
    bool trusted = false;
};

FolderAgentTrust folder_agent_trust(AppEnv const& env, std::filesystem::path const& folder);

// Whether the user trusted this very folder for all it carries now (a folder that carries nothing
// was trusted for nothing), not through a folder that holds it.
bool folder_trusted_itself(AppEnv const& env, std::filesystem::path const& folder);

// Records the folder as trusted for its configuration as it is now; folders are compared by
// their canonical paths. With `seen`, the fingerprint of the configuration the user was shown,
// a configuration that has changed since is refused.
Result<void> trust_folder(AppEnv const& env, std::filesystem::path const& folder,
                          std::optional<std::string> const& seen = std::nullopt);

} // namespace tamsu
