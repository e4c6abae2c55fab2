#pragma once

#include "core/support/result.h"
#include "tools/resolve_capability/reference.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu::resolver {

// The operations of its own area that a permission allows and denies.
struct Permission {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

// One area's permission file, with the allow-/deny- permission of each operation filled in.
struct AreaManifest {
    std::string area;
    std::vector<std::string> operations;
    std::map<std::string, Permission, std::less<>> permissions;
    std::vector<Reference> default_set;
};

// Reads a permission file: {"area", "operations", "default", and optionally "permissions" for
// those that are not one operation's allow- or deny-}. Every operation gets "allow-<op>" and
// "deny-<op>" with "_" written as "-".
Result<AreaManifest> read_area_manifest(std::string_view text);

} // namespace tamsu::resolver
