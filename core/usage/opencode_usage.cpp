/*
 * Sums the tokens and costs of assistant messages in a SQLite database, once as totals for today
 * and the week and once per session. Both queries run through for_each_row, which binds the start
 * of the week, and read_turn, which turns a row's columns into a MessageTurn. The week is cut off
 * in SQL, today in C++. A database that cannot be opened or queried yields no rows, so callers see
 * an empty result and no error.
 */
#include "core/usage/opencode_usage.h"

#include "core/support/sqlite.h"

#include <algorithm>
#include <functional>
#include <map>
#include <system_error>

namespace tamsu {

namespace {

// The column order is a contract with read_turn, which starts at column 0 here and at column 1 in
// the session statement, where the session comes first. A message without a creation time compares
// as NULL and is left out.
constexpr char const* totals_statement =
    "SELECT json_extract(data,'$.time.created'), json_extract(data,'$.cost'), "
    "json_extract(data,'$.tokens.input'), json_extract(data,'$.tokens.output'), "
    "json_extract(data,'$.tokens.cache.read'), json_extract(data,'$.tokens.cache.write') FROM message "
    "WHERE json_extract(data,'$.role') = 'assistant' AND json_extract(data,'$.time.created') >= ?1";

// The agent server keeps a message's session in its own column and leaves it out of the JSON; only
// older messages carry it in the JSON as well.
constexpr char const* session_statement =
    "SELECT coalesce(json_extract(data,'$.sessionID'), session_id), json_extract(data,'$.time.created'), "
    "json_extract(data,'$.cost'), json_extract(data,'$.tokens.input'), json_extract(data,'$.tokens.output'), "
    "json_extract(data,'$.tokens.cache.read'), json_extract(data,'$.tokens.cache.write') FROM message "
    "WHERE json_extract(data,'$.role') = 'assistant' AND json_extract(data,'$.time.created') >= ?1";

struct MessageTurn {
    std::string session;
    std::int64_t created = 0;
    std::optional<double> cost;
    std::uint64_t input = 0, output = 0, cache_read = 0, cache_write = 0;

    void add_to(UsageTotals& totals) const { totals.add_turn(input, output, cache_read, cache_write, cost); }
};

Result<std::int64_t> integer_or_zero(sqlite::Statement const& row, int column) {
    // json_extract gives NULL for a path the message does not have, so an absent count or time
    // reads as 0 and does not cost the whole row.
    if (row.is_null(column))
        return std::int64_t{0};
    return row.integer(column);
}

Result<std::uint64_t> token_count(sqlite::Statement const& row, int column) {
    std::int64_t const count = TRY(integer_or_zero(row, column));
    // A negative count becomes 0; cast directly, -1 would turn into the largest 64-bit number and
    // ruin the sums.
    return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

// One row from `first` on: created, cost and the four token counts.
Result<MessageTurn> read_turn(sqlite::Statement const& row, int first) {
    MessageTurn turn;
    turn.created = TRY(integer_or_zero(row, first));
    if (!row.is_null(first + 1)) {
        // A cost of zero or below is kept as none, just like a missing one, so add_turn receives
        // no cost instead of 0.
        double const cost = TRY(row.number(first + 1));
        if (cost > 0)
            turn.cost = cost;
    }
    turn.input = TRY(token_count(row, first + 2));
    turn.output = TRY(token_count(row, first + 3));
    turn.cache_read = TRY(token_count(row, first + 4));
    turn.cache_write = TRY(token_count(row, first + 5));
    return turn;
}

// Runs one statement over the database and hands each readable row over; a row of unexpected
// types is skipped, and a failure to step ends the reading with what was read.
void for_each_row(std::filesystem::path const& runtime_folder, char const* sql, std::int64_t week_start_ms,
                  std::function<void(sqlite::Statement const&)> const& take) {
    auto const file = opencode_database_path(runtime_folder);
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return;
    auto database = sqlite::Database::open_read_only(file);
    if (!database)
        return;
    auto statement = database->prepare(sql);
    if (!statement || !statement->bind(1, week_start_ms))
        return;
    for (;;) {
        auto const step = statement->step();
        if (!step || *step == sqlite::Step::Done)
            return;
        // The statement itself serves as the row, so the callback has to read its columns before
        // the next step moves on.
        take(*statement);
    }
}

} // namespace

std::filesystem::path opencode_database_path(std::filesystem::path const& runtime_folder) {
    return runtime_folder / "xdg-data" / "opencode" / "opencode.db";
}

std::optional<AgentUsage> query_opencode_usage(std::filesystem::path const& runtime_folder,
                                               std::int64_t today_start_ms, std::int64_t week_start_ms) {
    AgentUsage usage{"workbench", {}, {}};
    for_each_row(runtime_folder, totals_statement, week_start_ms, [&](sqlite::Statement const& row) {
        auto const turn = read_turn(row, 0);
        if (!turn)
            return;
        turn->add_to(usage.week);
        if (turn->created >= today_start_ms)
            turn->add_to(usage.today);
    });
    if (usage.week.is_empty())
        return std::nullopt;
    return usage;
}

std::vector<SessionUsage> query_opencode_usage_by_session(std::filesystem::path const& runtime_folder,
                                                          std::int64_t week_start_ms) {
    std::map<std::string, UsageTotals, std::less<>> by_session;
    for_each_row(runtime_folder, session_statement, week_start_ms, [&](sqlite::Statement const& row) {
        auto const session = row.optional_text(0);
        auto const turn = read_turn(row, 1);
        // Such a row has no session to be added to, yet query_opencode_usage still counts it, so
        // the sessions together can come to less than the week's total.
        if (!session || !turn || !*session || (*session)->empty())
            return;
        turn->add_to(by_session[**session]);
    });
    std::vector<SessionUsage> sessions;
    sessions.reserve(by_session.size());
    for (auto& [id, week] : by_session)
        sessions.push_back({id, week});
    // The map delivers the sessions in id order and the sort is stable, so sessions equal in cost
    // and tokens stay in id order.
    std::ranges::stable_sort(sessions, [](SessionUsage const& a, SessionUsage const& b) {
        if (a.week.cost_usd != b.week.cost_usd)
            return a.week.cost_usd > b.week.cost_usd;
        return a.week.token_sum() > b.week.token_sum();
    });
    return sessions;
}

} // namespace tamsu
