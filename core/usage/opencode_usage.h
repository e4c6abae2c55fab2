#pragma once

#include "core/usage/usage_records.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tamsu {

// The agent server's own message database, read only; a missing, locked or damaged database
// contributes nothing.
std::filesystem::path opencode_database_path(std::filesystem::path const& runtime_folder);

// The "workbench" totals of today and of the week, or nothing when no turn falls in the week.
std::optional<AgentUsage> query_opencode_usage(std::filesystem::path const& runtime_folder,
                                               std::int64_t today_start_ms, std::int64_t week_start_ms);

// The week's totals per session: costliest first, then the most tokens.
std::vector<SessionUsage> query_opencode_usage_by_session(std::filesystem::path const& runtime_folder,
                                                          std::int64_t week_start_ms);

} // namespace tamsu
