#include "app/commands/snapshot_commands.h"

#include "core/snapshots/snapshot_hooks.h"

namespace tamsu {

Result<Json> commit_workspace_snapshot(Application& app, CommandArgs const& args) {
    return TRY(commit_active_workspace_snapshot(*env_state(app), args.text("message")));
}

} // namespace tamsu
