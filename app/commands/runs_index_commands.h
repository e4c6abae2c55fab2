#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// The runs and artifacts queries over the runs index, and the per-file versions, history,
// comparison, lockfile and saved-copy path of a registered workspace.
Result<Json> query_runs_cmd(Application& app, CommandArgs const& args);
Result<Json> query_artifacts_cmd(Application& app, CommandArgs const& args);
Result<Json> artifact_versions_cmd(Application& app, CommandArgs const& args);
Result<Json> artifact_history_cmd(Application& app, CommandArgs const& args);
Result<Json> artifact_compare_cmd(Application& app, CommandArgs const& args);
Result<Json> artifact_env_lockfile_cmd(Application& app, CommandArgs const& args);
Result<Json> artifact_snapshot_path_cmd(Application& app, CommandArgs const& args);

} // namespace tamsu
