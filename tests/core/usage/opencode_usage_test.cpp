/*
 * Fills a small SQLite database with messages and checks the usage summed from it, for today, for
 * the week and by session. The fixture creates the database under a temporary runtime folder, and
 * the queries find it from that folder's path. Message bodies are given as raw JSON, so nulls,
 * fractions and broken text can be stored too. Messages are placed in time by their JSON, and one
 * can count for the week without counting for today.
 */
#include "core/support/sqlite.h"
#include "core/usage/opencode_usage.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

// The database follows what opencode 1.18 writes: the `message` table with the session in its own
// column and the message itself as JSON in `data` (where older versions also put `sessionID`).

namespace tamsu {
namespace {

using testing::TempDir;

constexpr std::int64_t week = 1'000'000;
constexpr std::int64_t today = 2'000'000;

class OpencodeDatabase {
  public:
    OpencodeDatabase() {
        // The folder has to exist before SQLite can create the file in it.
        std::filesystem::create_directories(opencode_database_path(m_runtime.path()).parent_path());
        m_database.emplace(MUST(sqlite::Database::open(opencode_database_path(m_runtime.path()))));
        MUST(m_database->execute(
            "CREATE TABLE `message` (`id` text PRIMARY KEY, `session_id` text NOT NULL, "
            "`time_created` integer NOT NULL, `time_updated` integer NOT NULL, `data` text NOT NULL)"));
    }

    void add(std::string const& session, std::string const& data) {
        // Both time columns are 0, which is before the week's start, so a message can be counted
        // by the created time in its JSON alone.
        auto statement = MUST(m_database->prepare("INSERT INTO message VALUES (?1, ?2, 0, 0, ?3)"));
        MUST(statement.bind(1, std::string_view("msg_" + std::to_string(++m_count))));
        MUST(statement.bind(2, std::string_view(session)));
        MUST(statement.bind(3, std::string_view(data)));
        MUST(statement.step());
    }

    // An assistant message as opencode stores it, with the given created time, cost and tokens.
    void add_assistant(std::string const& session, std::int64_t created, std::string const& cost,
                       std::string const& input, std::string const& output = "0",
                       std::string const& cache_read = "0", std::string const& cache_write = "0") {
        // The numbers come as text and are put in unquoted, so a test can write null, -5 or 12.5
        // where a count belongs.
        add(session, R"({"parentID":"msg_0","mode":"build","agent":"build","cost":)" + cost +
                         R"(,"path":{"cwd":"/w","root":"/"},"time":{"created":)" + std::to_string(created) +
                         R"(,"completed":1},"role":"assistant","tokens":{"input":)" + input +
                         R"(,"output":)" + output + R"(,"reasoning":0,"cache":{"read":)" + cache_read +
                         R"(,"write":)" + cache_write + R"(}},"modelID":"m","providerID":"p"})");
    }

    std::filesystem::path const& runtime() const { return m_runtime.path(); }

  private:
    TempDir m_runtime;
    // Opened in the constructor's body, once the folder is made, hence the optional. It is
    // declared after m_runtime so that it is destroyed, and the database closed, before the folder
    // object goes.
    std::optional<sqlite::Database> m_database;
    int m_count = 0;
};

std::string totals(UsageTotals const& usage) {
    return to_compact_json(to_json(usage));
}

TEST(OpencodeUsage, sums_the_assistant_messages_of_today_and_of_the_week) {
    OpencodeDatabase database;
    database.add("ses_a", R"({"time":{"created":2500000},"role":"user","agent":"build"})");
    database.add_assistant("ses_a", today + 10, "0.0125", "1000", "200", "5000", "0");
    database.add_assistant("ses_a", today - 1, "0", "1", "-5", "null", "2"); // week only, unpriced
    database.add_assistant("ses_a", week - 1, "9", "100");                   // before the week
    database.add_assistant("ses_b", today, "null", "12.5", "999");           // fractional: skipped whole
    database.add("ses_b", R"({"role":"assistant","time":{"created":2000001},"tokens":{"input":3}})");

    auto const usage = query_opencode_usage(database.runtime(), today, week);
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->agent, "workbench");
    // Input is 1000 + 3. The message with the 3 has no cost member and counts as unpriced.
    EXPECT_EQ(totals(usage->today),
              R"({"inputTokens":1003,"outputTokens":200,"cacheReadTokens":5000,"cacheWriteTokens":0,)"
              R"("costUsd":0.0125,"pricedTurns":1,"unpricedTurns":1})");
    // The week adds the message at today - 1: input 1 and cache write 2, with -5 and null taken as
    // 0. Its cost of 0 makes it the second unpriced turn.
    EXPECT_EQ(totals(usage->week),
              R"({"inputTokens":1004,"outputTokens":200,"cacheReadTokens":5000,"cacheWriteTokens":2,)"
              R"("costUsd":0.0125,"pricedTurns":1,"unpricedTurns":2})");
}

TEST(OpencodeUsage, lists_sessions_by_cost_then_tokens_from_the_session_column) {
    OpencodeDatabase database;
    database.add_assistant("ses_cheap", today, "0.50", "1");
    database.add_assistant("ses_dear", today, "0.75", "1");
    database.add_assistant("ses_few", today, "0", "10");
    database.add_assistant("ses_many", today, "0", "20");
    database.add_assistant("ses_many", today, "0", "5");
    // An older message that names its session in the JSON as well.
    database.add("ses_column",
                 R"({"sessionID":"ses_json","role":"assistant","time":{"created":2000000},"cost":0.1})");

    // Cost comes first, 0.75, 0.50 and 0.10, then the sessions without cost follow by tokens, 25
    // before 10. A sessionID in the JSON wins over the column, so ses_column does not appear; the
    // other messages have none and go by the column. The number beside each session counts its
    // messages.
    std::vector<std::pair<std::string, std::uint64_t>> order;
    for (auto const& session : query_opencode_usage_by_session(database.runtime(), week))
        order.emplace_back(session.session_id, session.week.priced_turns + session.week.unpriced_turns);
    EXPECT_EQ(order,
              (std::vector<std::pair<std::string, std::uint64_t>>{
                  {"ses_dear", 1}, {"ses_cheap", 1}, {"ses_json", 1}, {"ses_many", 2}, {"ses_few", 1}}));
}

TEST(OpencodeUsage, contributes_nothing_without_a_readable_database) {
    TempDir runtime;
    EXPECT_FALSE(query_opencode_usage(runtime.path(), today, week));
    EXPECT_TRUE(query_opencode_usage_by_session(runtime.path(), week).empty());

    // A readable database with nothing but user messages gives no usage at all, and not totals of
    // zero.
    OpencodeDatabase only_users;
    only_users.add("ses_a", R"({"time":{"created":2500000},"role":"user"})");
    EXPECT_FALSE(query_opencode_usage(only_users.runtime(), today, week));
    EXPECT_TRUE(query_opencode_usage_by_session(only_users.runtime(), week).empty());

    testing::write_text(opencode_database_path(runtime.path()), "not a database");
    EXPECT_FALSE(query_opencode_usage(runtime.path(), today, week));
}

TEST(OpencodeUsage, a_damaged_message_ends_the_reading_with_what_was_read) {
    OpencodeDatabase database;
    database.add_assistant("ses_a", today, "0.5", "1");
    database.add("ses_a", R"({"role":"assistant", broken)");
    database.add_assistant("ses_a", today, "0.5", "1");
    // The good message after the damaged one is not reached, so there is one priced turn and not
    // two; what was read before it is still returned as a result.
    auto const usage = query_opencode_usage(database.runtime(), today, week);
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->week.priced_turns, 1u);
}

} // namespace
} // namespace tamsu
