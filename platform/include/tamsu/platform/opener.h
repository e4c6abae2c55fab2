#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <string>

namespace tamsu::platform {

// Hands a file path or an address to the desktop's default handler (xdg-open) and returns once
// it has started; the handler's own outcome is not waited for. Fails with the system's text
// when the handler cannot be started.
Result<void> open_with_default_handler(std::string const& target);

// Shows a file or folder selected in the desktop's file manager through the FileManager1 interface
// on the session bus; when that fails, opens the folder that holds it. Fails with the system's
// text when neither program can be started.
Result<void> reveal_in_file_manager(std::filesystem::path const& path);

} // namespace tamsu::platform
