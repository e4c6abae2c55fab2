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
// registered, empties the index so that it is rebuilt from the logs in the same pass. Each piece
// of a log commits with its watermark.
Result<void> ingest_run_logs(sqlite::Database& database, std::filesystem::path const& base);

// Logs are read in pieces of this many bytes, so that the memory an ingest takes does not grow
// with the log; a longer line is no record and is skipped.
inline constexpr std::size_t log_piece_bytes = 4 * 1024 * 1024;

// Up to `most` bytes of `file` from `offset` (negative counts as 0); none when it is not a regular
// file or cannot be read. Never waits on a pipe or device put in the log's place.
std::optional<std::string> read_log_piece(std::filesystem::path const& file, std::int64_t offset,
                                          std::size_t most);

} // namespace tamsu
