#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The files that ship in the resource folder for the workspace: the example projects and the
// large-file probe.

// Copies the shipped example of this name into the folder of the same name in the active
// workspace, leaving every file already there as it is; gives the name.
Result<std::string> install_example_folder(AppEnv const& env, std::string_view name);

// Runs the shipped probe script on a file of a root scope ("workspace" when none) and gives its
// report, trimmed.
Result<std::string> run_large_file_probe(AppEnv const& env, std::string_view path,
                                         std::optional<std::string> const& root);

} // namespace tamsu
