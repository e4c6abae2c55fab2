#pragma once

#include "core/environment/app_env.h"
#include "tamsu/platform/environment.h"

#include <filesystem>

namespace tamsu {

// The environment of the managed JupyterLab server, which its kernels inherit as they start in
// `root` or below. A Python kernel puts the folder it starts in first on its module path, so a
// file there named like a module it imports at start would run; R runs the folder's .Rprofile.
// Until the folder is trusted, Python leaves the folder off that path and R reads the user's own
// start files instead.
platform::Environment jupyter_kernel_environment(AppEnv const& env, platform::Environment environment,
                                                 std::filesystem::path const& root);

} // namespace tamsu
