#pragma once

#include "core/environment/app_env.h"
#include "core/runs/run_record.h"
#include "core/support/result.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace tamsu {

// The records of one run log in file order; lines that are not records are skipped, each on its
// own, so one damaged line hides nothing else.
std::vector<RunRecord> read_run_record_file(std::filesystem::path const& file);

// The runs of a workspace (local log, then remote log), newest first.
std::vector<RunRecord> read_workspace_runs(std::filesystem::path const& workspace);
Result<std::vector<RunRecord>> list_run_records(AppEnv const& env);

// A stored run log by its id ("invalid log id", "log unavailable: ...").
Result<std::string> read_stored_run_log(std::filesystem::path const& workspace, std::string_view id);
Result<std::string> read_run_log_file(AppEnv const& env, std::string_view id);

} // namespace tamsu
