#pragma once

#include "core/environment/app_env.h"

#include <filesystem>
#include <string_view>

namespace tamsu {

// Appends "<milliseconds since the epoch> <message>\n" to debug.log in the app data folder. A
// file over 4 MiB is first cut to its last 2 MiB. Never fails as far as the caller can tell:
// the log is where failures go, so it has nowhere to report its own.
void append_runtime_log(AppEnv const& env, std::string_view message);
// The same for the app data folder `app_data_dir`, before the application environment exists.
void append_runtime_log(std::filesystem::path const& app_data_dir, std::string_view message);

} // namespace tamsu
