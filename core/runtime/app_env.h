#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tamsu {

// The application environment, resolved once at start and shared with every command body.
struct AppEnv {
    std::filesystem::path app_data_dir;
    std::filesystem::path resource_dir;
    std::string version;
    std::optional<std::filesystem::path> documents_dir;
};

using EnvState = std::shared_ptr<AppEnv>;

} // namespace tamsu
