/*
 * Derives the runtime folders from the app data folder, each path built on the one above it, so a
 * change to a parent moves all that lies below. Only the ensure step changes the disk.
 */
#include "core/environment/runtime_paths.h"

#include "core/support/files.h"

namespace tamsu {

std::filesystem::path runtime_dir(AppEnv const& env) {
    return env.app_data_dir / "runtime";
}

std::filesystem::path runtime_xdg_config_dir(AppEnv const& env) {
    return runtime_dir(env) / "xdg-config";
}

std::filesystem::path runtime_xdg_data_dir(AppEnv const& env) {
    return runtime_dir(env) / "xdg-data";
}

std::filesystem::path profile_config_dir(AppEnv const& env) {
    return runtime_xdg_config_dir(env) / "opencode";
}

Result<std::filesystem::path> ensure_runtime_dir(AppEnv const& env) {
    auto folder = runtime_dir(env);
    // Private from the start: it holds the sign-in record and the agent's credentials.
    TRY(ensure_private_folder(folder));
    return folder;
}

std::optional<std::filesystem::path> resource_path_if_exists(AppEnv const& env,
                                                             std::filesystem::path const& relative) {
    auto candidate = env.resource_dir / relative;
    // With an error code the check does not throw; a path that cannot be examined counts as
    // absent.
    std::error_code error;
    if (!std::filesystem::exists(candidate, error))
        return std::nullopt;
    return candidate;
}

} // namespace tamsu
