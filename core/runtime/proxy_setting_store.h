#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <filesystem>
#include <string_view>

namespace tamsu {

// Checks a requested proxy setting and writes it to proxy.txt, creating the runtime folder;
// gives the file's path. `url` counts only for mode "custom", which needs an HTTP or HTTPS
// proxy with a host and a port. Nothing is written when a check fails.
Result<std::filesystem::path> store_proxy_setting(AppEnv const& env, std::string_view mode,
                                                  std::string_view url);

} // namespace tamsu
