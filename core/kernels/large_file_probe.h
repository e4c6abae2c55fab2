#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// Runs the shipped large-file probe script with the resolved Python on a file of a root scope
// ("workspace" when none) and gives its report, trimmed.
Result<std::string> run_large_file_probe(AppEnv const& env, std::string_view path,
                                         std::optional<std::string> const& root);

} // namespace tamsu
