/*
 * Builds the shared environment by moving the start-up folders and version into it; the runtime
 * slot, hooks and write counter begin at their defaults.
 */
#include "core/environment/app_env.h"

namespace tamsu {

EnvState new_app_env(std::filesystem::path app_data, std::filesystem::path resource_dir,
                     std::optional<std::filesystem::path> documents, std::string version) {
    auto env = std::make_shared<AppEnv>();
    env->app_data_dir = std::move(app_data);
    env->resource_dir = std::move(resource_dir);
    env->version = std::move(version);
    env->documents_dir = std::move(documents);
    return env;
}

} // namespace tamsu
