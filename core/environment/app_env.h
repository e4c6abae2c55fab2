#pragma once

#include "core/environment/agent_runtime_slot.h"
#include "core/environment/workspace_hooks.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tamsu {

// The application environment, resolved once at start and shared with every command body. The
// four folders and the version never change; the agent runtime's slot has its own locks. The
// workspace hooks are connected during start-up, before any command runs, and never change after.
struct AppEnv {
    std::filesystem::path app_data_dir;
    std::filesystem::path resource_dir;
    std::string version;
    std::optional<std::filesystem::path> documents_dir;
    AgentRuntime agent_runtime;
    WorkspaceHooks workspace_hooks;
    // Counts the writes of the workspace location files, each counted once the file is in place:
    // a folder resolved from them holds while the count stands.
    mutable std::atomic<std::uint64_t> workspace_location_writes{0};
};

using EnvState = std::shared_ptr<AppEnv>;

EnvState new_app_env(std::filesystem::path app_data, std::filesystem::path resource_dir,
                     std::optional<std::filesystem::path> documents, std::string version);

} // namespace tamsu
