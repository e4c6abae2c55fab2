#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsu::platform {
class Environment;
}

namespace tamsu {

// The configuration under which git runs none of the programs a repository's configuration or
// attributes name: no file system monitor, hooks, filter, diff or merge driver, text conversion,
// external diff, signing program or ssh command. A repository someone else made would otherwise
// run its programs as the user at our first snapshot. Nor does it open what it writes to others as
// the repository's core.sharedRepository may ask. `configured_drivers` lists configuration
// names, each ended by a NUL byte, as "git config -z --name-only --get-regexp" gives them for
// `driver_sections_pattern`.
struct ConfigSetting {
    std::string key;
    std::string value;
    bool operator==(ConfigSetting const&) const = default;
};
std::vector<ConfigSetting> repository_program_settings(std::string_view configured_drivers);

inline constexpr char const* driver_sections_pattern = "^(filter|diff|merge)\\.";

// Gives git the settings through its GIT_CONFIG_COUNT, GIT_CONFIG_KEY_n and GIT_CONFIG_VALUE_n
// variables, which it takes whole: "-c" splits at the first "=", and a driver's name may hold one.
void set_config_variables(platform::Environment& environment, std::vector<ConfigSetting> const& settings);

} // namespace tamsu
