#pragma once

#include <span>
#include <string_view>

namespace tamsu {

// The window labels and patterns the capability applies to. Defined, with
// granted_operation_keys(), in the source that resolve_capability writes at build time.
std::span<std::string_view const> capability_window_patterns();

} // namespace tamsu
