#pragma once

#include "core/support/result.h"
#include "tools/resolve_capability/reference.h"

#include <string>
#include <string_view>
#include <vector>

namespace tamsu::resolver {

// The capability: the windows it applies to and the permissions and sets it grants them.
struct CapabilityFile {
    std::vector<std::string> window_patterns;
    std::vector<Reference> permissions;
};

// Reads {"description", "windows", "origins": "local", "permissions"}. Window patterns are
// letters, digits, "-", "_", "/", ":" and the wildcard "*"; that keeps them valid as they are
// inside the generated source.
Result<CapabilityFile> read_capability_file(std::string_view text);

} // namespace tamsu::resolver
