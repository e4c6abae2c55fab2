#include "core/runs_index/runs_index_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_user.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tamsu {
namespace {

using testing::TempDir;

std::int64_t count_rows(sqlite::Database& database, std::string const& sql) {
    auto statement = MUST(database.prepare(sql));
    MUST(statement.step());
    return MUST(statement.integer(0));
}

TEST(RunsIndexDatabase, a_fresh_base_gets_the_data_folder_tables_indexes_and_version_row) {
    TempDir dir;
    auto database = open_runs_index(dir.path());
    ASSERT_TRUE(database) << database.error().text();
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / ".veyra/runs.db"));
    EXPECT_EQ(count_rows(*database, "SELECT COUNT(*) FROM sqlite_master WHERE type='table'"), 3);
    EXPECT_EQ(
        count_rows(*database, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'"),
        5);
    EXPECT_EQ(count_rows(*database, "SELECT COUNT(*) FROM meta"), 1);
    EXPECT_EQ(get_meta_value(*database, "schema_version"), 1);
    auto mode = MUST(database->prepare("PRAGMA journal_mode"));
    MUST(mode.step());
    EXPECT_EQ(MUST(mode.text(0)), "wal");
}

TEST(RunsIndexDatabase, meta_values_read_zero_until_set_and_are_replaced) {
    TempDir dir;
    auto database = MUST(open_runs_index(dir.path()));
    EXPECT_EQ(get_meta_value(database, "wm:/nowhere"), 0);
    ASSERT_TRUE(set_meta_value(database, "wm:/a", 42));
    EXPECT_EQ(get_meta_value(database, "wm:/a"), 42);
    ASSERT_TRUE(set_meta_value(database, "wm:/a", 7));
    EXPECT_EQ(get_meta_value(database, "wm:/a"), 7);
}

// Fills the index, sets the stored schema version with `version_sql` and opens it again.
struct ReopenCase {
    char const* name;
    char const* version_sql;
    bool rows_kept;
};

TEST(RunsIndexDatabase, reopening_keeps_version_one_and_empties_any_other) {
    ReopenCase const cases[] = {
        {"same version", "UPDATE meta SET value=1 WHERE key='schema_version'", true},
        {"version 2", "UPDATE meta SET value=2 WHERE key='schema_version'", false},
        {"no version row", "DELETE FROM meta WHERE key='schema_version'", false},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        TempDir dir;
        {
            auto database = MUST(open_runs_index(dir.path()));
            MUST(database.execute("INSERT INTO runs(run_id,ts,json) VALUES('r',1,'{}');"
                                  "INSERT INTO artifact_versions VALUES('w','p',1,1,'t',NULL,NULL,NULL);"));
            MUST(set_meta_value(database, "wm:/w/.veyra/runs.jsonl", 10));
            MUST(set_meta_value(database, "other", 5));
            MUST(database.execute(test.version_sql));
        }
        auto database = MUST(open_runs_index(dir.path()));
        std::int64_t const kept = test.rows_kept ? 1 : 0;
        EXPECT_EQ(count_rows(database, "SELECT COUNT(*) FROM runs"), kept);
        EXPECT_EQ(count_rows(database, "SELECT COUNT(*) FROM artifact_versions"), kept);
        EXPECT_EQ(get_meta_value(database, "wm:/w/.veyra/runs.jsonl"), test.rows_kept ? 10 : 0);
        EXPECT_EQ(get_meta_value(database, "other"), 5);
        EXPECT_EQ(get_meta_value(database, "schema_version"), 1);
    }
}

TEST(RunsIndexDatabase, a_null_version_fails_the_open_and_drops_nothing) {
    TempDir dir;
    {
        auto database = MUST(open_runs_index(dir.path()));
        MUST(database.execute("INSERT INTO runs(run_id,ts,json) VALUES('r',1,'{}');"
                              "UPDATE meta SET value=NULL WHERE key='schema_version'"));
    }
    auto reopened = open_runs_index(dir.path());
    ASSERT_FALSE(reopened);
    EXPECT_FALSE(reopened.error().text().empty());
    auto raw = MUST(sqlite::Database::open(dir / ".veyra/runs.db"));
    EXPECT_EQ(count_rows(raw, "SELECT COUNT(*) FROM runs"), 1);
}

TEST(RunsIndexDatabase, an_unwritable_base_fails_with_the_system_text) {
    TempDir dir;
    std::filesystem::create_directories(dir / "base");
    testing::as_unprivileged_user(dir.path(), [&] {
        ::chmod((dir / "base").c_str(), 0500);
        auto database = open_runs_index(dir / "base");
        ::chmod((dir / "base").c_str(), 0700);
        ASSERT_FALSE(database);
        EXPECT_NE(database.error().text().find("Permission denied"), std::string::npos)
            << database.error().text();
    });
}

} // namespace
} // namespace tamsu
