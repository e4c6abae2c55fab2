#pragma once

#include "core/environment/app_env.h"
#include "core/provenance/provenance_record.h"
#include "core/support/result.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace tamsu {

// The records of one file in a workspace's log, smallest version first (equal versions in log
// order). No log, or no record of the file, is an empty list.
Result<std::vector<ProvenanceRecord>> read_provenance_records(std::filesystem::path const& workspace,
                                                              std::string_view path);

// The same for the active workspace.
Result<std::vector<ProvenanceRecord>> list_provenance_records(AppEnv const& env, std::string_view path);

} // namespace tamsu
