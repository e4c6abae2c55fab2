#pragma once

#include "core/support/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tamsu::sqlite {

// A thin owner of SQLite connections and statements. Failures carry the library's own text.

constexpr int busy_timeout_ms = 5000;

class Statement;

// One connection, used by one thread at a time and closed when it goes.
class Database {
  public:
    // Opens read-write, creating the file, with URI names accepted and without the library's
    // per-connection mutex; waits up to the busy timeout for a locked database from the start.
    static Result<Database> open(std::filesystem::path const& file);
    // Opens another program's database for reading only; a missing file is an error.
    static Result<Database> open_read_only(std::filesystem::path const& file);

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(Database const&) = delete;
    Database& operator=(Database const&) = delete;
    ~Database();

    // Runs one or more statements that take no values.
    Result<void> execute(std::string_view sql);
    Result<Statement> prepare(std::string_view sql);
    // "PRAGMA name=value"; what the pragma reports back is not examined.
    Result<void> pragma(std::string_view name, std::string_view value);
    Result<void> set_busy_timeout(int milliseconds);

  private:
    explicit Database(sqlite3* handle) : m_handle(handle) {}
    static Result<Database> open_with(std::filesystem::path const& file, int flags);
    sqlite3* m_handle = nullptr;
};

// Whether SQLite finds `file` damaged or no database at all, by a quick check of its pages. An
// error when the check cannot tell: the file is busy, missing or unreadable.
Result<bool> is_damaged_database(std::filesystem::path const& file);

enum class Step { Row, Done };

class Statement {
  public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(Statement const&) = delete;
    Statement& operator=(Statement const&) = delete;
    ~Statement();

    // Placeholders count from 1.
    Result<void> bind(int index, std::string_view text);
    Result<void> bind(int index, std::int64_t number);
    Result<void> bind(int index, std::optional<std::string> const& text);
    Result<void> bind_null(int index);

    Result<Step> step();
    // Ready to run again with new values.
    Result<void> reset();

    // Columns count from 0; a column of another type is an error that names it.
    Result<std::int64_t> integer(int column) const;
    Result<std::string> text(int column) const;
    Result<std::optional<std::string>> optional_text(int column) const;
    // An integer or a real number, as a real number.
    Result<double> number(int column) const;
    bool is_null(int column) const;

  private:
    friend class Database;
    Statement(sqlite3* database, sqlite3_stmt* handle) : m_database(database), m_handle(handle) {}
    Error failure() const;
    Error wrong_type(int column, std::string_view expected) const;

    sqlite3* m_database = nullptr;
    sqlite3_stmt* m_handle = nullptr;
};

enum class TransactionKind { Deferred, Immediate };

// A transaction that is rolled back unless committed.
class Transaction {
  public:
    static Result<Transaction> begin(Database& database, TransactionKind kind);

    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(Transaction const&) = delete;
    Transaction& operator=(Transaction const&) = delete;
    ~Transaction();

    Result<void> commit();

  private:
    explicit Transaction(Database& database) : m_database(&database) {}
    Database* m_database = nullptr;
};

} // namespace tamsu::sqlite
