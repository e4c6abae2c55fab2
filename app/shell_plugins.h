#pragma once

#include "core/support/result.h"

#include <functional>
#include <string_view>
#include <vector>

namespace tamsu {

class Application;

// Whether start-up goes on after a plugin was set up; a start handed over to the running copy
// ends here, and so does one that could not hand over to it (it has told the user why).
enum class StartDecision { Continue, HandedOver, NotHandedOver };

// A facility of the shell, set up when the application is built. The order of the list is the
// order of initialisation: the single-instance check must come before everything else.
struct ShellPlugin {
    std::string_view name;
    // Empty while the facility needs nothing at start.
    std::function<Result<StartDecision>(Application&)> initialize;
};

std::vector<ShellPlugin> desktop_plugins();

// Initialises the plugins in order; stops at the first that fails or ends the start.
Result<StartDecision> initialize_plugins(std::vector<ShellPlugin> const& plugins, Application& app);

} // namespace tamsu
