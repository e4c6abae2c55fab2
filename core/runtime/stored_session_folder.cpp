/*
 * Looks up one session by id in the agent server's SQLite database, opened read-only. A missing
 * file or row gives an empty optional, while TRY hands database failures to the caller.
 */
#include "core/runtime/stored_session_folder.h"

#include "core/environment/runtime_paths.h"
#include "core/support/sqlite.h"
#include "core/usage/opencode_usage.h"

#include <system_error>

namespace tamsu {

Result<std::optional<StoredSessionFolder>> stored_session_folder(AppEnv const& env, std::string_view id) {
    auto const file = opencode_database_path(runtime_dir(env));
    // Keeps a failed check apart from a missing file: when the check itself fails, the open below
    // is still tried instead of answering that there is no session.
    std::error_code error;
    // Before the server's first start it keeps no session at all.
    if (!std::filesystem::exists(file, error) && !error)
        return std::optional<StoredSessionFolder>();
    auto database = TRY(sqlite::Database::open_read_only(file));
    TRY(database.set_busy_timeout(sqlite::busy_timeout_ms));
    auto statement = TRY(database.prepare("SELECT directory, workspace_id FROM session WHERE id = ?1"));
    TRY(statement.bind(1, id));
    if (TRY(statement.step()) == sqlite::Step::Done)
        return std::optional<StoredSessionFolder>();
    return std::optional<StoredSessionFolder>(
        StoredSessionFolder{TRY(statement.text(0)), !statement.is_null(1)});
}

} // namespace tamsu
