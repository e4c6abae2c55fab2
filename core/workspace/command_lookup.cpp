/*
 * Decides whether command names lead to executable programs. A name with a slash is tested as a
 * path, a bare one is searched for in the PATH value passed in. find_on_path reads PATH once and
 * judges its whole list against that value.
 */
#include "core/workspace/command_lookup.h"

#include "tamsu/platform/program_lookup.h"

#include <cstdlib>

namespace tamsu {

std::optional<std::filesystem::path> probe_with_extensions(std::string_view name,
                                                           std::optional<std::string_view> path_value) {
    // The system would read a name only up to a zero byte and run another program.
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    // Tested before the missing PATH is, so "./run" can be found even with PATH unset.
    if (name.find('/') != std::string_view::npos) {
        std::filesystem::path candidate(name);
        if (platform::is_executable_file(candidate))
            return candidate;
        return std::nullopt;
    }
    if (!path_value)
        return std::nullopt;
    return platform::find_on_path_in(name, *path_value);
}

std::vector<std::string> find_on_path(std::span<std::string const> names) {
    char const* path_value = std::getenv("PATH");
    std::optional<std::string_view> const path =
        path_value ? std::optional<std::string_view>(path_value) : std::nullopt;
    std::vector<std::string> found;
    for (std::string const& name : names) {
        if (probe_with_extensions(name, path))
            found.push_back(name);
    }
    return found;
}

} // namespace tamsu
