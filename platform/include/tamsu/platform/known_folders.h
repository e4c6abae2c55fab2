#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace tamsu::platform {

// The per-user application data folder: $XDG_DATA_HOME/<identifier>, else
// ~/.local/share/<identifier>. Fails with "unknown path" when neither is known.
Result<std::filesystem::path> app_data_dir(std::string_view identifier);

// The user's Documents folder: XDG_DOCUMENTS_DIR of the user-dirs file, else ~/Documents;
// none when the home folder is unknown.
std::optional<std::filesystem::path> documents_dir();

// The user's home folder ($HOME, else the password database).
std::optional<std::filesystem::path> home_dir();

// The running executable's full path.
Result<std::filesystem::path> executable_path();

// Where the files shipped with the program lie: the executable's folder.
Result<std::filesystem::path> resource_dir();

} // namespace tamsu::platform
