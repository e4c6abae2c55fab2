#pragma once

#include "core/usage/usage_records.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tamsu {

// What the three coding agents of this computer spent today and this week.
struct UsageReport {
    std::vector<AgentUsage> agents; // "workbench", "claude", "codex", each only with a turn this week
    std::vector<SessionUsage> sessions;
    std::vector<RateWindow> codex_rate_limits;
    std::uint64_t scanned_files = 0;
    std::uint64_t skipped_files = 0; // last modified before the week
    std::uint64_t skipped_lines = 0; // longer than a log line may be
    std::uint64_t scan_ms = 0;
};

Json to_json(UsageReport const& report);

// HOME, else USERPROFILE, as it is.
std::optional<std::filesystem::path> usage_home_dir();

// One sequential scan of the agent server's database and the Claude Code and Codex logs under
// `home`; never fails.
UsageReport collect_agent_usage(std::filesystem::path const& home,
                                std::optional<std::filesystem::path> const& runtime_folder,
                                std::int64_t today_start_ms, std::int64_t week_start_ms);

} // namespace tamsu
