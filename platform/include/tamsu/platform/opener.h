#pragma once

#include "core/support/result.h"

#include <string>

namespace tamsu::platform {

// Hands a file path or an address to the desktop's default handler (xdg-open) and returns once
// it has started; the handler's own outcome is not waited for. Fails with the system's text
// when the handler cannot be started.
Result<void> open_with_default_handler(std::string const& target);

} // namespace tamsu::platform
