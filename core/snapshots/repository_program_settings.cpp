#include "core/snapshots/repository_program_settings.h"

#include "tamsu/platform/environment.h"

#include <set>

namespace tamsu {

namespace {

// The keys of each driver section that name a program, and the value that turns them off. An
// empty command is no command to git; "required" would otherwise fail the run without a filter.
struct DriverKeys {
    std::string_view section;
    std::vector<std::pair<std::string_view, std::string_view>> keys;
};

std::vector<DriverKeys> const driver_keys = {
    {"filter", {{"clean", ""}, {"smudge", ""}, {"process", ""}, {"required", "false"}}},
    {"diff", {{"command", ""}, {"textconv", ""}}},
    {"merge", {{"driver", ""}}},
};

std::vector<ConfigSetting> const fixed_settings = {
    {"core.fsmonitor", "false"},
    {"core.hooksPath", "/dev/null"},
    {"core.sshCommand", "false"},
    {"diff.external", ""},
    {"commit.gpgSign", "false"},
    {"tag.gpgSign", "false"},
    // Not a program, but the repository's say on who may write what git makes in it.
    {"core.sharedRepository", "false"},
};

} // namespace

std::vector<ConfigSetting> repository_program_settings(std::string_view configured_drivers) {
    // A driver's name is everything between the section's dot and the key's, dots included.
    std::set<std::pair<std::string, std::string>> drivers;
    while (!configured_drivers.empty()) {
        std::size_t const end = configured_drivers.find('\0');
        auto const name = configured_drivers.substr(0, end);
        configured_drivers =
            end == std::string_view::npos ? std::string_view() : configured_drivers.substr(end + 1);
        std::size_t const first = name.find('.');
        std::size_t const last = name.rfind('.');
        if (first == std::string_view::npos || last <= first + 1)
            continue;
        drivers.emplace(std::string(name.substr(0, first)),
                        std::string(name.substr(first + 1, last - first - 1)));
    }
    std::vector<ConfigSetting> settings = fixed_settings;
    for (auto const& [section, driver] : drivers) {
        for (auto const& keys : driver_keys) {
            if (keys.section != section)
                continue;
            for (auto const& [key, value] : keys.keys)
                settings.push_back({section + "." + driver + "." + std::string(key), std::string(value)});
        }
    }
    return settings;
}

void set_config_variables(platform::Environment& environment, std::vector<ConfigSetting> const& settings) {
    for (std::size_t n = 0; n < settings.size(); ++n) {
        environment.set("GIT_CONFIG_KEY_" + std::to_string(n), settings[n].key);
        environment.set("GIT_CONFIG_VALUE_" + std::to_string(n), settings[n].value);
    }
    environment.set("GIT_CONFIG_COUNT", std::to_string(settings.size()));
}

} // namespace tamsu
