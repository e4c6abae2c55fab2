#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <string_view>

namespace tamsu {

// Connects the workspace watcher, the snapshot thread and direct snapshots to the workspace hooks.
void connect_snapshot_hooks(WorkspaceHooks& hooks);

// At the application's stop: no more changes are watched and a git run in progress ends.
void stop_workspace_snapshots();

// Snapshots the active workspace now: true when a commit was written.
Result<bool> commit_active_workspace_snapshot(AppEnv const& env, std::string_view message);

} // namespace tamsu
