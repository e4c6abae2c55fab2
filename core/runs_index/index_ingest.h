#pragma once

#include "core/support/result.h"
#include "core/support/sqlite.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tamsu {

// Copies what the run and provenance logs of every registered workspace gained since the last
// pass into the index. Each log's watermark (the byte offset past its last consumed line break)
// says where to go on; a log that vanished or shrank, or a watermark of a folder no longer
// registered, empties the index so that it is rebuilt from the logs in the same pass.
Result<void> ingest_run_logs(sqlite::Database& database, std::filesystem::path const& base);

// The bytes of `file` from `offset` (negative counts as 0) to its end; none when unreadable.
std::optional<std::string> read_log_tail(std::filesystem::path const& file, std::int64_t offset);

} // namespace tamsu
