#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Finding commands by name, as a shell would run them.

// The program that `name` runs with this PATH value: a name with "/" is a path as it stands
// (relative to the current folder); a bare name is looked up folder by folder, empty entries
// skipped. Either counts only as a regular file with execute permission, links followed. None
// without a PATH value.
std::optional<std::filesystem::path> probe_with_extensions(std::string_view name,
                                                           std::optional<std::string_view> path_value);

// The names, unchanged and in their order, that this process's PATH finds.
std::vector<std::string> find_on_path(std::span<std::string const> names);

} // namespace tamsu
