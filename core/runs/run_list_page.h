#pragma once

#include "core/runs/run_record.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// One page of a workspace's runs (local log, then remote log), newest first; runs of the same
// second keep their log order. A page reads what the logs gained since the last one and its own
// records, by the index beside each log (`open_run_log_index`) or, when none can be kept, the
// process's offset table (`logged_runs`), so neither its time nor its memory grows with the logs.
// A log that is there but is not a regular file is an error that names it, not an empty list.

inline constexpr std::uint64_t default_run_list_limit = 200;
inline constexpr std::uint64_t largest_run_list_limit = 1000;

struct RunListPage {
    std::vector<RunRecord> runs;
    std::uint64_t total = 0;
    // Where the next page starts, as the next call takes it; none after the last page.
    std::optional<std::string> next;
};

// `limit` is brought into 1 to `largest_run_list_limit` (default `default_run_list_limit`);
// `cursor` is a previous page's `next`. A cursor that is not one is an error.
Result<RunListPage> list_workspace_run_page(std::filesystem::path const& workspace,
                                            std::optional<std::uint64_t> limit,
                                            std::optional<std::string_view> cursor);

// {"runs": [...], "total": n, "next": cursor or null}.
Json run_list_page_value(RunListPage const& page);

} // namespace tamsu
