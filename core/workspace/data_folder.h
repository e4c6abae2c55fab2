#pragma once

#include "core/support/result.h"
#include "core/support/unique_fd.h"

#include <filesystem>
#include <string_view>

namespace tamsu {

// The workspace's data folder, or the folder `relative` inside it ("versions/data/raw": plain
// names joined by "/"), each made when missing (the workspace too). A link in place of any of
// them is refused, even one that leads back inside: the records written there must never land
// in a folder someone planted. Fails with the system's error text.
Result<std::filesystem::path> enter_workspace_data_dir(std::filesystem::path const& workspace,
                                                       std::string_view relative = {});

// The same folder, open, for work relative to it that no link swapped in later can divert.
Result<UniqueFd> open_workspace_data_dir(std::filesystem::path const& workspace,
                                         std::string_view relative = {});

} // namespace tamsu
