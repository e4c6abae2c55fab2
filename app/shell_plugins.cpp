/*
 * Lists the shell's facilities and runs their start functions in list order, passing the first
 * error or the first decision other than Continue back to the caller.
 */
#include "app/shell_plugins.h"

#include "app/restart.h"
#include "app/single_instance.h"
#include "app/updater_operations.h"

namespace tamsu {

std::vector<ShellPlugin> desktop_plugins() {
    return {
        {"single-instance", start_as_single_instance},
        {"shell", {}},
        {"dialog", {}},
        {"clipboard-manager", {}},
        {"notification", {}},
        {"updater", start_updater},
        {"process", start_process_plugin},
    };
}

Result<StartDecision> initialize_plugins(std::vector<ShellPlugin> const& plugins, Application& app) {
    for (auto const& plugin : plugins) {
        // Calling an empty std::function would throw.
        if (!plugin.initialize)
            continue;
        auto decision = plugin.initialize(app);
        // The prefix tells which plugin failed, as in "updater: " before the reason.
        if (!decision)
            return decision.error().with_prefix(std::string(plugin.name) + ": ");
        if (*decision != StartDecision::Continue)
            return *decision;
    }
    return StartDecision::Continue;
}

} // namespace tamsu
