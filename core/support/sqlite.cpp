/*
 * Wraps SQLite's C calls in move-only owners and turns failing status codes into errors with the
 * library's message. A Database opens a connection and prepares Statements on it; a Statement is
 * bound, stepped, read while it stands on a row, and reset before another run. A Transaction keeps
 * a pointer to its Database, which therefore has to outlive it and must not be moved meanwhile.
 * Statements hold the raw connection only to fetch error text.
 */
#include "core/support/sqlite.h"

#include <sqlite3.h>
#include <utility>

namespace tamsu::sqlite {

namespace {

// SQLite keeps just the latest message per connection, so this has to run before another call on
// the same connection.
Error library_error(sqlite3* database) {
    return Error(sqlite3_errmsg(database));
}

} // namespace

Result<Database> Database::open(std::filesystem::path const& file) {
    return open_with(file,
                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
}

Result<Database> Database::open_read_only(std::filesystem::path const& file) {
    return open_with(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
}

Result<Database> Database::open_with(std::filesystem::path const& file, int flags) {
    sqlite3* handle = nullptr;
    int const status = sqlite3_open_v2(file.c_str(), &handle, flags, nullptr);
    if (status != SQLITE_OK) {
        // The error is built before the close because the message belongs to the handle. A null
        // handle means SQLite could not allocate one, which leaves only the status to describe.
        Error error(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(status));
        // A failed open can still hand back a handle that needs closing; closing null does
        // nothing.
        sqlite3_close(handle);
        return error;
    }
    // From here the Database owns the handle, so an early return by TRY closes it.
    Database database(handle);
    TRY(database.set_busy_timeout(busy_timeout_ms));
    return database;
}

Result<bool> is_damaged_database(std::filesystem::path const& file) {
    sqlite3* handle = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file fails here instead of becoming a new, empty
    // database.
    int status = sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* check = nullptr;
    // Opening reads little of the file, so damage may show only in the prepare or the step. Each
    // stage runs only if the one before succeeded, and status keeps the last result.
    if (status == SQLITE_OK) {
        sqlite3_busy_timeout(handle, busy_timeout_ms);
        status = sqlite3_prepare_v2(handle, "PRAGMA quick_check(1)", -1, &check, nullptr);
    }
    if (status == SQLITE_OK)
        status = sqlite3_step(check);
    Result<bool> answer = false;
    if (status == SQLITE_ROW) {
        auto const* first = reinterpret_cast<char const*>(sqlite3_column_text(check, 0));
        // A sound database gives the single row "ok"; other text describes the first problem
        // found.
        answer = first == nullptr || std::string_view(first) != "ok";
    } else if ((status & 0xff) == SQLITE_CORRUPT || (status & 0xff) == SQLITE_NOTADB) {
        // The low byte is the primary code, so extended codes count too: SQLITE_CORRUPT_INDEX is
        // 779, and 779 & 0xff is 11, SQLITE_CORRUPT.
        answer = true;
    } else {
        answer = Error(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(status));
    }
    // The statement goes first, since sqlite3_close refuses a connection that still has one. The
    // answer is already built, as its message came from the handle.
    sqlite3_finalize(check);
    sqlite3_close(handle);
    return answer;
}

Database::Database(Database&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

Database::~Database() {
    // Unlike sqlite3_close, the v2 call accepts open statements and puts off the real close until
    // the last of them is finalized.
    sqlite3_close_v2(m_handle);
}

Result<void> Database::execute(std::string_view sql) {
    // sqlite3_exec needs a terminated string, which a view does not promise.
    std::string const text(sql);
    char* message = nullptr;
    if (sqlite3_exec(m_handle, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        Error error(message ? message : sqlite3_errmsg(m_handle));
        // sqlite3_exec allocated the message, so SQLite's own free must release it, after the
        // error is built.
        sqlite3_free(message);
        return error;
    }
    return {};
}

// Compiles only the first statement in `sql`; text after it is ignored. The length is passed
// along, so the view needs no terminator.
Result<Statement> Database::prepare(std::string_view sql) {
    sqlite3_stmt* handle = nullptr;
    if (sqlite3_prepare_v2(m_handle, sql.data(), static_cast<int>(sql.size()), &handle, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(handle);
        return library_error(m_handle);
    }
    return Statement(m_handle, handle);
}

Result<void> Database::pragma(std::string_view name, std::string_view value) {
    // The pragma's own reply (a row for journal_mode) is stepped over, not read.
    auto statement = TRY(prepare("PRAGMA " + std::string(name) + "=" + std::string(value)));
    while (TRY(statement.step()) == Step::Row) {
    }
    return {};
}

Result<void> Database::set_busy_timeout(int milliseconds) {
    if (sqlite3_busy_timeout(m_handle, milliseconds) != SQLITE_OK)
        return library_error(m_handle);
    return {};
}

// Ownership lies in m_handle alone, so the source may keep its connection pointer.
Statement::Statement(Statement&& other) noexcept
    : m_database(other.m_database), m_handle(std::exchange(other.m_handle, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_handle);
        m_database = other.m_database;
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(m_handle);
}

Error Statement::failure() const {
    return library_error(m_database);
}

Result<void> Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` need only live for this call.
    if (sqlite3_bind_text64(m_handle, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK)
        return failure();
    return {};
}

Result<void> Statement::bind(int index, std::int64_t number) {
    if (sqlite3_bind_int64(m_handle, index, number) != SQLITE_OK)
        return failure();
    return {};
}

Result<void> Statement::bind(int index, std::optional<std::string> const& text) {
    // The explicit view picks the overload: a plain std::string would fit both the view and the
    // optional one.
    return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

Result<void> Statement::bind_null(int index) {
    if (sqlite3_bind_null(m_handle, index) != SQLITE_OK)
        return failure();
    return {};
}

Result<Step> Statement::step() {
    switch (sqlite3_step(m_handle)) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        return Step::Done;
    default:
        return failure();
    }
}

Result<void> Statement::reset() {
    // sqlite3_reset repeats the error of a failed last step, so a reset after such a step reports
    // that failure again and leaves the bindings in place.
    if (sqlite3_reset(m_handle) != SQLITE_OK)
        return failure();
    // Bound values survive sqlite3_reset; once cleared, a placeholder left unbound reads as NULL.
    if (sqlite3_clear_bindings(m_handle) != SQLITE_OK)
        return failure();
    return {};
}

Error Statement::wrong_type(int column, std::string_view expected) const {
    char const* name = sqlite3_column_name(m_handle, column);
    return Error("column " + std::to_string(column) + " (" + (name ? name : "?") + ") does not hold " +
                 std::string(expected));
}

// The type is checked first because SQLite would otherwise convert: the text "12abc" would read as
// 12 and NULL as 0.
Result<std::int64_t> Statement::integer(int column) const {
    if (sqlite3_column_type(m_handle, column) != SQLITE_INTEGER)
        return wrong_type(column, "an integer");
    return static_cast<std::int64_t>(sqlite3_column_int64(m_handle, column));
}

Result<std::string> Statement::text(int column) const {
    if (sqlite3_column_type(m_handle, column) != SQLITE_TEXT)
        return wrong_type(column, "text");
    auto const* bytes = reinterpret_cast<char const*>(sqlite3_column_text(m_handle, column));
    // The byte count is asked for after the text call, so it measures the UTF-8 form, and it keeps
    // text with embedded zero bytes whole.
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_handle, column)));
}

Result<std::optional<std::string>> Statement::optional_text(int column) const {
    if (is_null(column))
        return std::optional<std::string>();
    return std::optional<std::string>(TRY(text(column)));
}

Result<double> Statement::number(int column) const {
    int const type = sqlite3_column_type(m_handle, column);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
        return wrong_type(column, "a number");
    return sqlite3_column_double(m_handle, column);
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(m_handle, column) == SQLITE_NULL;
}

// Immediate takes the write lock at once, so a busy database fails here; Deferred takes locks only
// when a later statement needs them.
Result<Transaction> Transaction::begin(Database& database, TransactionKind kind) {
    TRY(database.execute(kind == TransactionKind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED"));
    return Transaction(database);
}

Transaction::Transaction(Transaction&& other) noexcept
    : m_database(std::exchange(other.m_database, nullptr)) {}

Transaction::~Transaction() {
    // A destructor has no way to report a failed rollback, so its result is dropped.
    if (m_database)
        (void)m_database->execute("ROLLBACK");
}

Result<void> Transaction::commit() {
    // Clearing the pointer first keeps the destructor from rolling back a finished transaction. It
    // also means commit may be called only once, and not on a moved-from object.
    Database* database = std::exchange(m_database, nullptr);
    // A failed COMMIT, for instance on a busy database, can leave the transaction open; the
    // rollback ends it, and the caller still gets the COMMIT's error.
    if (auto committed = database->execute("COMMIT"); !committed) {
        (void)database->execute("ROLLBACK");
        return committed;
    }
    return {};
}

} // namespace tamsu::sqlite
