#pragma once

#include "app/application.h"
#include "core/support/result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace tamsu {

// Where the system says the user's folders are; tests put their own in.
struct SystemFolders {
    std::function<Result<std::filesystem::path>(std::string_view identifier)> app_data;
    std::function<Result<std::filesystem::path>()> resource;
    std::function<std::optional<std::filesystem::path>()> documents;

    static SystemFolders current();
};

// Runs once when the loop is ready and "main" exists: resolves the folders, registers EnvState
// and GatewayState, and starts the background work that needs no user action.
Result<void> setup_app(Application& app, SystemFolders const& folders = SystemFolders::current());

} // namespace tamsu
