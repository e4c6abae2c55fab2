#include "core/environment/runtime_paths.h"

#include "core/support/error.h"

#include <cerrno>
#include <sys/stat.h>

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
    // Made private from the start: it holds the sign-in record and the agent's credentials.
    int made = ::mkdir(folder.c_str(), 0700);
    if (made != 0 && errno == ENOENT) {
        std::error_code error;
        std::filesystem::create_directories(env.app_data_dir, error);
        if (error)
            return Error(os_error_text(error.value()));
        made = ::mkdir(folder.c_str(), 0700);
    }
    if (made == 0)
        return folder;
    if (errno != EEXIST)
        return last_os_error();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return last_os_error();
    if (!S_ISDIR(info.st_mode))
        return Error(os_error_text(ENOTDIR));
    // A folder left by an older version may still be open to others.
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return last_os_error();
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
