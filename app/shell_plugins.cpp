#include "app/shell_plugins.h"

namespace tamsu {

std::vector<ShellPlugin> desktop_plugins() {
    return {
        {"single-instance", {}}, {"shell", {}},   {"dialog", {}},  {"clipboard-manager", {}},
        {"notification", {}},    {"updater", {}}, {"process", {}},
    };
}

Result<void> initialize_plugins(std::vector<ShellPlugin> const& plugins, Application& app) {
    for (auto const& plugin : plugins) {
        if (!plugin.initialize)
            continue;
        if (auto initialized = plugin.initialize(app); !initialized)
            return initialized.error().with_prefix(std::string(plugin.name) + ": ");
    }
    return {};
}

} // namespace tamsu
