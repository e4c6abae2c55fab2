/*
 * Passes the page's snapshot request and its question about the workspace watcher to the core, and
 * turns a watch notice into JSON. The notice is read without the application, so the command needs
 * no state from it.
 */
#include "app/commands/snapshot_commands.h"

#include "core/snapshots/snapshot_hooks.h"

namespace tamsu {

Result<Json> commit_workspace_snapshot(Application& app, CommandArgs const& args) {
    return TRY(commit_active_workspace_snapshot(*env_state(app), args.text("message")));
}

Json watch_notice_value(WatchNotice const& notice) {
    Json value = Json::object();
    value["folder"] = notice.folder.string();
    value["reason"] = notice.reason;
    // count() gives the bare number in the period's own unit, with no conversion: the key is right
    // only while that unit is seconds.
    value["periodSeconds"] = notice.period.count();
    return value;
}

Result<Json> workspace_watch_notice_cmd(Application&, CommandArgs const&) {
    auto const notice = workspace_watch_notice();
    return notice ? watch_notice_value(*notice) : Json(nullptr);
}

} // namespace tamsu
