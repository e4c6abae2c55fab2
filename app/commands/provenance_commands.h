#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// Recording a file's new version, listing a file's versions and reading an environment lockfile.
Result<Json> record_provenance(Application& app, CommandArgs const& args);
Result<Json> list_provenance(Application& app, CommandArgs const& args);
Result<Json> read_env_lockfile(Application& app, CommandArgs const& args);

} // namespace tamsu
