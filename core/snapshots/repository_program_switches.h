#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// The "-c" switches, to go before git's subcommand, under which git runs none of the programs a
// repository's configuration or attributes name: no file system monitor, hooks, filter, diff or
// merge driver, text conversion, external diff, signing program or ssh command. A repository
// someone else made would otherwise run its programs as the user at our first snapshot.
// `configured_drivers` lists configuration names, one per line, as
// "git config --name-only --get-regexp" gives them for `driver_sections_pattern`.
std::vector<std::string> repository_program_switches(std::string_view configured_drivers);

inline constexpr char const* driver_sections_pattern = "^(filter|diff|merge)\\.";

} // namespace tamsu
