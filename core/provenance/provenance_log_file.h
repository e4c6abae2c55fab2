#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <string_view>

namespace tamsu {

// Creates the workspace's data folder for the log ("provenance dir failed: ..."); a link in its
// place is refused.
Result<void> make_provenance_dir(std::filesystem::path const& workspace);

// Appends complete lines to the log in one write ("provenance open failed: ...", "provenance
// write failed: ...").
Result<void> append_provenance_lines(std::filesystem::path const& workspace, std::string_view lines);

} // namespace tamsu
