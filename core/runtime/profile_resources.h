#pragma once

#include "core/environment/runtime_paths.h"
#include "core/support/result.h"

#include <filesystem>
#include <string_view>

namespace tamsu {

// What every launch copies from the resource folder into the agent's private profile. The
// deployments never fail the launch: each problem is one line on standard error.

// Copies a folder tree, replacing files that are there and removing nothing; stops at the first
// error and keeps what was copied until then.
Result<void> copy_resource_tree(std::filesystem::path const& source, std::filesystem::path const& target);

// Deploys the four shipped skill sets into the profile's skills folder. Stale skills are removed
// only after all four sets were deployed in full; skills/user is never touched.
void deploy_skill_sets(AppEnv const& env);

// Copies the files (not the subfolders) of the shipped folder "tools" or "computer" into the
// profile folder of the same name.
void deploy_resource_files(AppEnv const& env, std::string_view name);

// Copies the ".md" files of the shipped profile/agent and profile/command into the profile.
void deploy_profile_prompts(AppEnv const& env);

} // namespace tamsu
