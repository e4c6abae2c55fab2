#pragma once

#include "core/support/result.h"
#include "core/support/sqlite.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tamsu {

// The runs index: .veyra/runs.db of the base folder, a cache of every registered workspace's run
// and provenance logs that can be thrown away and rebuilt from them at any time.

constexpr std::int64_t runs_index_schema_version = 1;

// Opens the index with its schema in place, creating the data folder and the file as needed. A
// database of another schema version is emptied (its watermarks too) so the next ingest rebuilds it.
// An index in place and of this version is opened without a write.
Result<sqlite::Database> open_runs_index(std::filesystem::path const& base);

// Whether SQLite finds the index damaged (a missing one is not).
bool runs_index_damaged(std::filesystem::path const& base);

// When SQLite finds the index damaged, moves it aside to runs.db.damaged (replacing an older one)
// and removes its journals, so that the next open starts an empty one; whether it did.
bool set_aside_damaged_runs_index(std::filesystem::path const& base);

// The meta value of `key`; 0 when there is none, it is no integer, or the database fails.
std::int64_t get_meta_value(sqlite::Database& database, std::string_view key);
Result<void> set_meta_value(sqlite::Database& database, std::string_view key, std::int64_t value);

} // namespace tamsu
