#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <filesystem>

namespace tamsu {

// Copies the tree `source` into `target`, creating missing folders and leaving every file that
// is already there untouched. Inside `target` no link is followed: a link in the place of a
// folder stops the copy, and one in the place of a file is kept, or replaced when it leads
// nowhere.
Result<void> copy_dir_recursive(std::filesystem::path const& source, std::filesystem::path const& target);

// Copies the shipped harness files into a new workspace or project folder. Its problems are
// printed on standard error and never reach the caller.
void seed_harness(AppEnv const& env, std::filesystem::path const& folder);

} // namespace tamsu
