#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"
#include "core/snapshots/workspace_watcher.h"

namespace tamsu {

// The workspace snapshot command, as the front end calls it.
Result<Json> commit_workspace_snapshot(Application& app, CommandArgs const& args);

// Null, or why changes in the workspace are snapshotted periodically instead of as they happen.
Result<Json> workspace_watch_notice_cmd(Application& app, CommandArgs const& args);

// The same notice as an object for the page.
Json watch_notice_value(WatchNotice const& notice);

} // namespace tamsu
