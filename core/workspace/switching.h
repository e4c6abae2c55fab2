#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"
#include "core/support/safe_files.h"

#include <string>
#include <string_view>

namespace tamsu {

// Changing the active workspace and the base folder, and the marker of the agent session that
// last worked in the active workspace. Each location is stored as its folder's canonical path.

// Creates the folder as needed, stores it as the active workspace and moves the watcher there.
// `MissingFolder::Fail` is for a folder that was a workspace: made again empty, it would pass
// for the workspace with all its files lost.
Result<std::string> set_active_workspace(AppEnv const& env, std::string_view path,
                                         MissingFolder missing = MissingFolder::Create);

// Creates the folder with its projects and sessions folders and stores it as the base folder.
Result<std::string> set_base_workspace(AppEnv const& env, std::string_view path);

// Makes sessions/<name> of the base folder the active workspace, seeded with the harness files
// and committed as its first snapshot.
Result<std::string> create_dated_workspace(AppEnv const& env, std::string_view name);

// The steps that follow every switch of the active workspace made from the front end.
void follow_active_workspace(AppEnv const& env);

// Writes the trimmed session id to .veyra/session.txt of the active workspace; an empty id
// changes nothing.
Result<void> record_session_marker(AppEnv const& env, std::string_view session_id);

} // namespace tamsu
