/*
 * Declares the page's commands on workspaces, their files and projects. They share one signature,
 * with arguments read by name and a JSON answer or an error. Those that only act, such as renaming
 * or deleting, answer null on success.
 */
#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// The workspace locations and their switching, the path guard, reading, listing, writing and
// adding files, and the projects, as the front end calls them.
Result<Json> workspace_path(Application& app, CommandArgs const& args);
Result<Json> workspace_base(Application& app, CommandArgs const& args);
Result<Json> absolute_path(Application& app, CommandArgs const& args);
Result<Json> read_artifact(Application& app, CommandArgs const& args);
// Reads from the folder given as `directory`, which must be a known workspace, instead of from a
// root scope.
Result<Json> read_detached_artifact(Application& app, CommandArgs const& args);
Result<Json> list_projects(Application& app, CommandArgs const& args);
Result<Json> rename_project(Application& app, CommandArgs const& args);
Result<Json> set_project_pinned(Application& app, CommandArgs const& args);
// `ifMissing` is optional and takes "create", the default, or "fail". Answers what was stored for
// the new workspace.
Result<Json> set_workspace(Application& app, CommandArgs const& args);
Result<Json> set_workspace_base(Application& app, CommandArgs const& args);
Result<Json> new_dated_workspace(Application& app, CommandArgs const& args);
Result<Json> mark_session(Application& app, CommandArgs const& args);
Result<Json> open_workspace_base(Application& app, CommandArgs const& args);
Result<Json> list_dir(Application& app, CommandArgs const& args);
// Null when the active workspace holds no match; an error when there is no workspace to search.
Result<Json> resolve_artifact(Application& app, CommandArgs const& args);
Result<Json> list_notebooks(Application& app, CommandArgs const& args);
Result<Json> write_workspace_file(Application& app, CommandArgs const& args);
Result<Json> add_text_to_workspace(Application& app, CommandArgs const& args);
Result<Json> add_binary_to_workspace(Application& app, CommandArgs const& args);
Result<Json> add_paths_to_workspace(Application& app, CommandArgs const& args);
Result<Json> discard_workspace_file(Application& app, CommandArgs const& args);
Result<Json> create_project(Application& app, CommandArgs const& args);
Result<Json> delete_project(Application& app, CommandArgs const& args);
// Takes the project's `id`, not a path, and opens its folder in the file manager.
Result<Json> open_project_folder(Application& app, CommandArgs const& args);

} // namespace tamsu
