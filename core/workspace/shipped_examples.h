#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <string>
#include <string_view>

namespace tamsu {

// The example projects that ship in the resource folder.

// Copies the shipped example of this name into the folder of the same name in the active
// workspace, leaving every file already there as it is; gives the name.
Result<std::string> install_example_folder(AppEnv const& env, std::string_view name);

} // namespace tamsu
