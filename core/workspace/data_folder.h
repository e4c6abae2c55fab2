#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <string>

namespace tamsu {

// The workspace's data folder, or the folder `name` inside it, made when missing (the workspace
// too). A link in place of either is refused, even one that leads back inside: the records
// written there must never land in a folder someone planted. Fails with the system's error text.
Result<std::filesystem::path> enter_workspace_data_dir(std::filesystem::path const& workspace,
                                                       std::string const& name = {});

} // namespace tamsu
