#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// The workspace's commands that reach past the page to the desktop: preview addresses, paths to
// show or open in the file manager, the file dialogs, exports, imports and the examples.
Result<Json> preview_url(Application& app, CommandArgs const& args);
Result<Json> preview_detached_url(Application& app, CommandArgs const& args);
Result<Json> locate_local_path(Application& app, CommandArgs const& args);
Result<Json> write_export_file(Application& app, CommandArgs const& args);
Result<Json> reveal_path(Application& app, CommandArgs const& args);
Result<Json> open_path(Application& app, CommandArgs const& args);
Result<Json> import_project(Application& app, CommandArgs const& args);
Result<Json> install_example(Application& app, CommandArgs const& args);
Result<Json> probe_large_file(Application& app, CommandArgs const& args);
Result<Json> pick_folder(Application& app, CommandArgs const& args);
Result<Json> add_files_to_workspace(Application& app, CommandArgs const& args);
Result<Json> save_text_file(Application& app, CommandArgs const& args);

} // namespace tamsu
