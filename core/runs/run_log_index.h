#pragma once

#include "core/support/log_index.h"
#include "core/support/result.h"
#include "core/support/sqlite.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tamsu {

// Where each run of a run log lies and when it ran, kept beside the log (.veyra/<log>-offsets.db)
// so that the first page a freshly started process lists reads the page's own lines, not the
// whole log. A cache of the log in the manner of `open_log_index`.

struct IndexedRun {
    std::uint64_t ts = 0;
    std::uint64_t offset = 0;
};

// The index of `log`, up to date with it.
Result<sqlite::Database> open_run_log_index(std::filesystem::path const& log, OpenLogFile const& file);

// How many runs the index holds.
Result<std::uint64_t> indexed_run_count(sqlite::Database& database);

// Up to `most` runs newest first (the same second in log order) that come after a run of second
// `ts` at `offset`; with no such run, from the newest. An offset of -1 takes every run of that
// second.
struct RunsAfter {
    std::uint64_t ts = 0;
    std::int64_t offset = 0;
};
Result<std::vector<IndexedRun>> indexed_runs_after(sqlite::Database& database,
                                                   std::optional<RunsAfter> const& after, std::uint64_t most);

} // namespace tamsu
