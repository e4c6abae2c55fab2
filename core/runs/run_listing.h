#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <filesystem>
#include <string_view>

namespace tamsu {

// A stored run log by its id ("invalid log id", "log unavailable: ...").
Result<std::string> read_stored_run_log(std::filesystem::path const& workspace, std::string_view id);
Result<std::string> read_run_log_file(AppEnv const& env, std::string_view id);

} // namespace tamsu
