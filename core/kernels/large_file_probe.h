#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// Past this the probe is ended and counts as failed: it only reads a file's first part.
inline constexpr std::chrono::milliseconds large_file_probe_time_limit{60'000};

// Runs the shipped large-file probe script with the resolved Python on a file of a root scope
// ("workspace" when none) and gives its report, trimmed.
Result<std::string> run_large_file_probe(AppEnv const& env, std::string_view path,
                                         std::optional<std::string> const& root,
                                         std::chrono::milliseconds time_limit = large_file_probe_time_limit);

} // namespace tamsu
