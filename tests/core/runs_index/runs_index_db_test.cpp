/*
 * Follows the index file through creation, reopening under another schema version, failed opens
 * and recovery from damage. Tests call open_runs_index for the file itself, or query_runs_index
 * where ingest and repair belong to the behaviour checked. Several keep a connection in an inner
 * block, because it must be closed before the file is reopened or measured. The logs are the
 * source for rebuilt rows, so the damage test writes a log while the reopening tests insert rows
 * directly.
 */
#include "core/runs_index/indexed_query.h"
#include "core/runs_index/runs_index_db.h"
#include "tests/core/runs_index/runs_index_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged_user.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tamsu {
namespace {

using testing::TempDir;

// Fits queries that yield a row, as COUNT does even on an empty table: the single step moves onto
// that row before column 0 is read.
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
    // The schema counts are exact, so adding a table or an index to the schema means changing them
    // here.
    EXPECT_EQ(count_rows(*database, "SELECT COUNT(*) FROM sqlite_master WHERE type='table'"), 3);
    EXPECT_EQ(
        count_rows(*database, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name LIKE 'idx_%'"),
        5);
    EXPECT_EQ(count_rows(*database, "SELECT COUNT(*) FROM meta"), 1);
    EXPECT_EQ(get_meta_value(*database, "schema_version"), 1);
    auto mode = MUST(database->prepare("PRAGMA journal_mode"));
    MUST(mode.step());
    // In WAL mode a reader can go on while another connection writes, which lets queries answer
    // during a blocked ingest.
    EXPECT_EQ(MUST(mode.text(0)), "wal");
}

TEST(RunsIndexDatabase, meta_values_read_zero_until_set_and_are_replaced) {
    TempDir dir;
    auto database = MUST(open_runs_index(dir.path()));
    // An absent key reads as zero, so this call cannot tell it from a stored zero.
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
    // Covers the rows of both tables and the wm: entry alike; they are kept or cleared together.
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
            // The inner block closes this connection, so the open below meets a finished file
            // carrying the altered version.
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
        // The entry for a log goes with the rows taken from it. A key without the wm: prefix, here
        // "other", stays whatever the version was.
        EXPECT_EQ(get_meta_value(database, "wm:/w/.veyra/runs.jsonl"), test.rows_kept ? 10 : 0);
        EXPECT_EQ(get_meta_value(database, "other"), 5);
        // Version 1 is written back in each case, including the one where the row was deleted.
        EXPECT_EQ(get_meta_value(database, "schema_version"), 1);
    }
}

// A null version is not treated like a missing row: a missing row empties the tables and the open
// succeeds, whereas null stops the open before anything is cleared.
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
    // Opened through the plain SQLite wrapper, since open_runs_index would fail again on the null
    // version.
    auto raw = MUST(sqlite::Database::open(dir / ".veyra/runs.db"));
    EXPECT_EQ(count_rows(raw, "SELECT COUNT(*) FROM runs"), 1);
}

TEST(RunsIndexDatabase, an_unwritable_base_fails_with_the_system_text) {
    TempDir dir;
    std::filesystem::create_directories(dir / "base");
    // Root is not held back by permission bits, so the check needs an ordinary user. Mode 0500
    // lets that user enter the base but not create the data folder in it.
    testing::as_unprivileged_user(dir.path(), [&] {
        ::chmod((dir / "base").c_str(), 0500);
        auto database = open_runs_index(dir / "base");
        ::chmod((dir / "base").c_str(), 0700);
        // The mode is restored before this line because a failing ASSERT leaves the lambda at
        // once, and the folder would stay unwritable.
        ASSERT_FALSE(database);
        EXPECT_NE(database.error().text().find("Permission denied"), std::string::npos)
            << database.error().text();
    });
}

// Goes the whole way of ingest, query and repair, and returns failures to the caller through TRY
// instead of ending the test.
Result<std::int64_t> indexed_run_count(std::filesystem::path const& base) {
    return query_runs_index(base, [](sqlite::Database& database) -> Result<std::int64_t> {
        auto statement = TRY(database.prepare("SELECT COUNT(*) FROM runs"));
        TRY(statement.step());
        return statement.integer(0);
    });
}

// The logs are the truth: a damaged cache costs a rebuild, never every later query.
TEST(RunsIndexDatabase, a_damaged_index_is_set_aside_and_rebuilt_from_the_logs) {
    struct Case {
        char const* name;
        std::size_t kept_bytes; // of the sound file, before the garbage
    };
    // With nothing kept the file loses its SQLite header and is no longer recognisable as a
    // database. With the first 4096 bytes kept, the header is sound and the damage may show only
    // when later pages are read.
    Case const cases[] = {
        {"overwritten with garbage", 0},
        {"pages torn after the first", 4096},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        TempDir dir;
        testing::append_text(dir / "ws/.veyra/runs.jsonl",
                             testing::run_line("a", 1) + "\n" + testing::run_line("b", 2) + "\n");
        // A failed query appears as -1, which no row count can equal.
        ASSERT_EQ(indexed_run_count(dir.path()).value_or(-1), 2);
        auto const index = dir / ".veyra/runs.db";
        // Leftover WAL content could stand in for the pages about to be ruined, so the test first
        // makes sure that the main file holds everything.
        ASSERT_FALSE(std::filesystem::exists(index.string() + "-wal")) << "closed and checkpointed";
        // The size is taken before the cut so the garbage restores the old length: a file of 40960
        // bytes with 4096 kept gets 36864 bytes of x. The file must be at least as long as the
        // kept part, or the unsigned subtraction would wrap.
        auto const size = std::filesystem::file_size(index);
        std::filesystem::resize_file(index, test.kept_bytes);
        std::ofstream(index, std::ios::binary | std::ios::app) << std::string(size - test.kept_bytes, 'x');

        // One call has to notice the damage, move the file away, read the log again and answer.
        auto const rebuilt = indexed_run_count(dir.path());

        ASSERT_TRUE(rebuilt) << rebuilt.error().text();
        EXPECT_EQ(*rebuilt, 2);
        EXPECT_TRUE(std::filesystem::exists(index.string() + ".damaged"));
        // Asked again to show that the new file is itself usable, not just the answer given during
        // the repair.
        EXPECT_EQ(indexed_run_count(dir.path()).value_or(-1), 2);
    }
}

// A sound index that only fails for now is left in place.
TEST(RunsIndexDatabase, a_sound_index_is_never_set_aside) {
    TempDir dir;
    ASSERT_TRUE(indexed_run_count(dir.path()));
    EXPECT_FALSE(set_aside_damaged_runs_index(dir.path()));
    // A base without an index counts as nothing to set aside.
    EXPECT_FALSE(set_aside_damaged_runs_index(dir / "missing"));
    EXPECT_TRUE(std::filesystem::exists(dir / ".veyra/runs.db"));
}

TEST(RunsIndexDatabase, opening_an_index_in_place_writes_nothing) {
    TempDir dir;
    auto const index = dir / ".veyra/runs.db";
    (void)MUST(open_runs_index(dir.path()));
    // Taken once the creating connection is closed, so its own writes are not counted against the
    // second open.
    struct stat before {};
    ASSERT_EQ(::stat(index.c_str(), &before), 0);

    {
        auto database = MUST(open_runs_index(dir.path()));
        // Checked while the connection is open, because closing would fold pending WAL content
        // into the main file and remove the evidence. An empty WAL file is allowed, and the
        // existence test comes first since file_size throws on a missing file.
        EXPECT_FALSE(std::filesystem::exists(index.string() + "-wal") &&
                     std::filesystem::file_size(index.string() + "-wal") > 0);
    }

    struct stat after {};
    ASSERT_EQ(::stat(index.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // Seconds alone would miss a write made within the same second as the creation.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_size, before.st_size);
}

} // namespace
} // namespace tamsu
