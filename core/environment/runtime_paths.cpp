#include "core/environment/runtime_paths.h"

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
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error)
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    if (error)
        return Error(os_error_text(error.value()));
    return folder;
}

std::optional<std::filesystem::path> resource_path_if_exists(AppEnv const& env,
                                                             std::filesystem::path const& relative) {
    auto candidate = env.resource_dir / relative;
    std::error_code error;
    if (!std::filesystem::exists(candidate, error))
        return std::nullopt;
    return candidate;
}

} // namespace tamsu
