#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <filesystem>
#include <string_view>

namespace tamsu {

// The goal plugin's goals.json in the profile's data home: one goal per agent session. The
// application reads and rewrites it whole, keeping every member it does not know in its place.
std::filesystem::path goals_file_path(AppEnv const& env);

// The session's goal as stored, or null. Old history types ("pause", "resume") are rewritten in
// the file on the way.
Result<Json> goal_state_of(AppEnv const& env, std::string_view session_id);

// "pause" or "resume" answers the changed goal, "clear" removes it and answers null.
Result<Json> update_goal(AppEnv const& env, std::string_view session_id, std::string_view action);

// Rewrites the history types "pause" and "resume" to "paused" and "resumed"; whether any changed.
bool normalize_goal_history(Json& goals);

} // namespace tamsu
