#pragma once

#include "core/support/json.h"
#include "core/support/result.h"
#include "tamsu/platform/webview_shell.h"

#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// The configuration compiled into the executable (config/app.json): who the application is,
// the window it opens at start, and the updater's settings.
struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    platform::WindowSpec main_window;
    std::vector<std::string> sidecars;
    Json updater;
    Json package;
};

Result<AppConfig> parse_app_config(std::string_view json_text);

// The text of config/app.json as it was when the program was built.
std::string_view embedded_app_config_json();

} // namespace tamsu
