#pragma once

#include "core/environment/app_env.h"
#include "core/kernels/kernel_sessions.h"
#include "core/support/result.h"

#include <optional>
#include <string>

namespace tamsu {

// Stores the interpreter chosen in Settings (an absolute path to a program that runs), or clears
// it when none or a blank text is given, then stops every Python kernel so that the next cell
// starts with the new choice.
Result<void> store_python_path(AppEnv const& env, KernelState& kernels,
                               std::optional<std::string> const& path);

} // namespace tamsu
