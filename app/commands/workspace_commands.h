#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// The workspace locations, the path guard, file reading and the project list, as the front end
// calls them.
Result<Json> workspace_path(Application& app, CommandArgs const& args);
Result<Json> workspace_base(Application& app, CommandArgs const& args);
Result<Json> absolute_path(Application& app, CommandArgs const& args);
Result<Json> read_artifact(Application& app, CommandArgs const& args);
Result<Json> read_detached_artifact(Application& app, CommandArgs const& args);
Result<Json> list_projects(Application& app, CommandArgs const& args);
Result<Json> rename_project(Application& app, CommandArgs const& args);
Result<Json> set_project_pinned(Application& app, CommandArgs const& args);

} // namespace tamsu
