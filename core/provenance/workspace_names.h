#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tamsu {

// The one workspace-relative name of a recorded file ("data/out.csv"), whatever form the caller
// gives: relative with "/" or "\" separators, or absolute inside the workspace. The file need not
// exist. Fails with "path is outside the workspace" or "path must stay inside the workspace".
Result<std::string> resolve_in_workspace(std::filesystem::path const& workspace, std::string_view path);

} // namespace tamsu
