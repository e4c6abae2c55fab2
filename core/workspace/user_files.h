#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <string_view>

namespace tamsu {

// Whether a workspace path names one of the user's files: a regular file, or a link that leads to
// one inside the workspace. A pipe, a socket, a device, a folder, or a link that leads out of the
// workspace is refused with the error its reading would give ("path escapes the workspace", "...
// is not a regular file"). A path that names nothing passes: its record may outlive the file.
Result<void> check_user_file(std::filesystem::path const& workspace, std::string_view path);

} // namespace tamsu
