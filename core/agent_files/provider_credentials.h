#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tamsu {

// The agent server's sign-ins to AI providers: auth.json in the profile's data home.
std::filesystem::path profile_auth_path(AppEnv const& env);

// Whether the profile's credentials name the provider; every problem with the file is a no.
bool provider_auth_present(AppEnv const& env, std::string_view provider_id);

// Replaces the profile's credentials by those of the user's own opencode installation and
// relaunches a running agent server: false when the user has none.
Result<bool> import_user_opencode_auth(EnvState const& env);

// The first path at which a file or folder exists.
std::optional<std::filesystem::path> first_existing_path(std::vector<std::filesystem::path> const& paths);

} // namespace tamsu
