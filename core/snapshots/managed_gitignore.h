#pragma once

#include <string_view>

namespace tamsu {

// The .gitignore written into a workspace whose repository we created ourselves and that had none:
// secrets, caches, environments and bulk media stay out of its snapshots.
extern std::string_view const managed_gitignore;

} // namespace tamsu
