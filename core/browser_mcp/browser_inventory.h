#pragma once

#include "core/support/json.h"

#include <filesystem>

namespace tamsu {

// Answers the proxy's own inventory tool: the conversation's browser with its tabs, and only
// counts of what other conversations and older sessions hold.
Json browser_inventory(std::filesystem::path const& program, Json const& request);

} // namespace tamsu
