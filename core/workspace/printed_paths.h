#pragma once

#include "core/support/json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// An existing file or folder inside the home folder, named relative to it, as the file commands
// take it with the root scope "home".
struct LocatedPath {
    std::string rel;
    bool is_dir = false;
};

Json to_json(LocatedPath const& located);

// What a path printed by a tool names inside `root`: "~/" starts at the root, an absolute path
// stands for itself, and a relative one is taken against the absolute `cwd`. None for anything
// that does not exist, lies outside the root or is the root itself.
std::optional<LocatedPath> locate_path(std::filesystem::path const& root, std::string_view text,
                                       std::optional<std::string> const& cwd);

} // namespace tamsu
