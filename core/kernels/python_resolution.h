#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <optional>
#include <string>

namespace tamsu {

// Which Python interpreter the features that run Python start: the one set in Settings, else the
// first of the system's commands that runs.

// The trimmed content of runtime/python-path.txt; none when it is missing, unreadable or blank.
std::optional<std::string> read_configured_python(AppEnv const& env);

// Whether the program starts and exits with 0 when asked for its version.
bool python_runs(std::string const& program);

// The interpreter to start, or why there is none.
Result<std::string> resolve_python(AppEnv const& env);

} // namespace tamsu
