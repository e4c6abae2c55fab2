/*
 * Opens the runs index, sets up its tables and moves a damaged database out of the way. The meta
 * table holds the schema version and the watermarks of the logs, and it outlives a reset of the
 * other tables. open_runs_index compares the stored version with the one in the code and either
 * keeps the contents or starts over. The damage functions work on the file by its path and need no
 * open database.
 */
#include "core/runs_index/runs_index_db.h"

#include "core/support/files.h"
#include "core/workspace/locations.h"

namespace tamsu {

namespace {

constexpr char meta_table[] = "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER);";

// Tables and watermarks must go together: a watermark left behind would make the next ingest skip
// the log lines whose rows were just dropped.
constexpr char reset_batch[] = "DROP TABLE IF EXISTS runs; DROP TABLE IF EXISTS artifact_versions; "
                               "DELETE FROM meta WHERE key LIKE 'wm:%';";

// An existing table keeps its old columns under IF NOT EXISTS, so a change of columns also needs a
// new runs_index_schema_version. The runs table must keep its implicit rowid, which the paging of
// run queries sorts by.
constexpr char creation_batch[] = "CREATE TABLE IF NOT EXISTS runs ("
                                  "run_id TEXT PRIMARY KEY, ts INTEGER NOT NULL, status TEXT, surface TEXT, "
                                  "session_id TEXT, command TEXT, json TEXT NOT NULL);"
                                  "CREATE INDEX IF NOT EXISTS idx_runs_ts ON runs(ts DESC);"
                                  "CREATE INDEX IF NOT EXISTS idx_runs_status ON runs(status);"
                                  "CREATE INDEX IF NOT EXISTS idx_runs_surface ON runs(surface);"
                                  "CREATE INDEX IF NOT EXISTS idx_runs_session ON runs(session_id);"
                                  "CREATE TABLE IF NOT EXISTS artifact_versions ("
                                  "workspace TEXT NOT NULL, path TEXT NOT NULL, version INTEGER NOT NULL, "
                                  "ts INTEGER NOT NULL, tool TEXT NOT NULL, session_id TEXT, model TEXT, "
                                  "run_id TEXT, PRIMARY KEY(workspace, path, version));"
                                  "CREATE INDEX IF NOT EXISTS idx_artifact_ts ON artifact_versions(ts DESC);";

enum class StoredVersion { Current, Other };

Result<StoredVersion> read_schema_version(sqlite::Database& database) {
    auto statement = TRY(database.prepare("SELECT value FROM meta WHERE key='schema_version'"));
    // A new database has no version row yet and takes the same path as one of another version.
    if (TRY(statement.step()) == sqlite::Step::Done)
        return StoredVersion::Other;
    std::int64_t const version = TRY(statement.integer(0));
    return version == runs_index_schema_version ? StoredVersion::Current : StoredVersion::Other;
}

} // namespace

Result<sqlite::Database> open_runs_index(std::filesystem::path const& base) {
    auto const folder = workspace_data_dir(base);
    TRY(create_folders(folder));
    auto database = TRY(sqlite::Database::open(folder / "runs.db"));
    TRY(database.pragma("journal_mode", "WAL"));
    TRY(database.set_busy_timeout(sqlite::busy_timeout_ms));
    // The version is read from this table, so it must exist before the check; on a new file
    // preparing that query would fail otherwise.
    TRY(database.execute(meta_table));
    // Every query opens the index: one that is in place stays as it is.
    if (TRY(read_schema_version(database)) == StoredVersion::Current) {
        // Puts back a missing table or index and leaves those present alone.
        TRY(database.execute(creation_batch));
        return database;
    }
    TRY(database.execute(reset_batch));
    TRY(database.execute(creation_batch));
    // The version is written last. If a step before it fails, the next open still finds no current
    // version and starts the reset again.
    TRY(set_meta_value(database, "schema_version", runs_index_schema_version));
    return database;
}

bool runs_index_damaged(std::filesystem::path const& base) {
    auto const damaged = sqlite::is_damaged_database(workspace_data_dir(base) / "runs.db");
    // When the check itself fails the index counts as undamaged, so it is not moved away on a mere
    // doubt.
    return damaged && *damaged;
}

bool set_aside_damaged_runs_index(std::filesystem::path const& base) {
    auto const index = workspace_data_dir(base) / "runs.db";
    // Damage is checked here again, so a caller may come with any failed query and lose no sound
    // index.
    if (!runs_index_damaged(base))
        return false;
    std::error_code error;
    std::filesystem::rename(index, index.string() + ".damaged", error);
    // If the move fails, the journals stay with their database and the caller does not try again.
    if (error)
        return false;
    // SQLite finds journals by the database's name, so those of the old file would otherwise be
    // taken for the new one's.
    for (char const* journal : {"-wal", "-shm", "-journal"})
        std::filesystem::remove(index.string() + journal, error);
    return true;
}

// For a watermark, 0 means the start of the log, so a missing entry has the log read from its
// beginning.
std::int64_t get_meta_value(sqlite::Database& database, std::string_view key) {
    auto statement = database.prepare("SELECT value FROM meta WHERE key=?1");
    if (!statement || !statement->bind(1, key))
        return 0;
    auto const stepped = statement->step();
    if (!stepped || *stepped != sqlite::Step::Row)
        return 0;
    return statement->integer(0).value_or(0);
}

Result<void> set_meta_value(sqlite::Database& database, std::string_view key, std::int64_t value) {
    // The key is the primary key, so a second write replaces the row. No transaction is opened
    // here: inside a caller's, the value commits or rolls back with the rest.
    auto statement = TRY(database.prepare("INSERT OR REPLACE INTO meta(key,value) VALUES(?1,?2)"));
    TRY(statement.bind(1, key));
    TRY(statement.bind(2, value));
    TRY(statement.step());
    return {};
}

} // namespace tamsu
