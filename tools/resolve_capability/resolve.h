#pragma once

#include "core/support/result.h"
#include "tools/resolve_capability/area_manifest.h"
#include "tools/resolve_capability/capability_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace tamsu::resolver {

// What the generated grant table holds.
struct Grants {
    std::vector<std::string> operation_keys; // sorted byte-wise, each once
    std::vector<std::string> window_patterns;
};

// The key under which a page calls an operation: "plugin:<area>|<operation>", where the area
// is written without its "core:" prefix.
std::string operation_key(std::string_view area, std::string_view operation);

// Expands the capability's permissions and sets through the manifests. An operation that some
// permission denies stays refused even when another allows it. Fails on a permission or set no
// manifest defines and on sets that include each other; every manifest's default set is checked
// for both, whether the capability uses it or not, so a fault cannot wait for the day it is used.
Result<Grants> resolve_grants(CapabilityFile const& capability, std::vector<AreaManifest> const& manifests);

} // namespace tamsu::resolver
