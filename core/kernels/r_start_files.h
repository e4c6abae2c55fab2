#pragma once

#include "core/environment/app_env.h"
#include "tamsu/platform/environment.h"

#include <filesystem>
#include <optional>

namespace tamsu {

// R runs the .Rprofile and reads the .Renviron of the folder it starts in before the first cell:
// a program and settings that the folder carries. They are R's to read only once the user trusted
// that folder itself with them in it.
bool folder_start_files_trusted(AppEnv const& env, std::filesystem::path const& folder);

// The environment under which R reads the user's own start files from `home` (none without a home)
// instead of the folder's. Start files the user named in R's own variables stay theirs.
platform::Environment r_start_files_from_home(platform::Environment environment,
                                              std::optional<std::filesystem::path> const& home);

} // namespace tamsu
