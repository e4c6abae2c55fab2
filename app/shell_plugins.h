#pragma once

#include "core/support/result.h"

#include <functional>
#include <string_view>
#include <vector>

namespace tamsu {

class Application;

// A facility of the shell, set up when the application is built. The order of the list is the
// order of initialisation: the single-instance check must come before everything else.
struct ShellPlugin {
    std::string_view name;
    // Empty while the facility needs nothing at start.
    std::function<Result<void>(Application&)> initialize;
};

std::vector<ShellPlugin> desktop_plugins();

// Initialises the plugins in order and stops at the first that fails.
Result<void> initialize_plugins(std::vector<ShellPlugin> const& plugins, Application& app);

} // namespace tamsu
