#include "core/snapshots/repository_program_switches.h"

#include <set>
#include <utility>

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

std::vector<std::string> const fixed_switches = {
    "core.fsmonitor=false", "core.hooksPath=/dev/null", "core.sshCommand=false",
    "diff.external=",       "commit.gpgSign=false",     "tag.gpgSign=false",
};

void add_switch(std::vector<std::string>& switches, std::string setting) {
    switches.push_back("-c");
    switches.push_back(std::move(setting));
}

} // namespace

std::vector<std::string> repository_program_switches(std::string_view configured_drivers) {
    // A driver's name is everything between the section's dot and the key's, dots included.
    std::set<std::pair<std::string, std::string>> drivers;
    while (!configured_drivers.empty()) {
        std::size_t const end = configured_drivers.find('\n');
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
    std::vector<std::string> switches;
    for (auto const& setting : fixed_switches)
        add_switch(switches, setting);
    for (auto const& [section, driver] : drivers) {
        for (auto const& keys : driver_keys) {
            if (keys.section != section)
                continue;
            for (auto const& [key, value] : keys.keys)
                add_switch(switches,
                           section + "." + driver + "." + std::string(key) + "=" + std::string(value));
        }
    }
    return switches;
}

} // namespace tamsu
