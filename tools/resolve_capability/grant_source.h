#pragma once

#include "tools/resolve_capability/resolve.h"

#include <string>

namespace tamsu::resolver {

// The C++ source that defines granted_operation_keys() and capability_window_patterns() over
// constant tables. Keys and patterns are taken to need no escaping, as the readers ensure.
std::string render_grant_source(Grants const& grants);

} // namespace tamsu::resolver
