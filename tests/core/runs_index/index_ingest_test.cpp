/*
 * Checks the pass that copies run and provenance logs from the workspaces under a base folder into
 * an SQLite index. For a log, the index stores a watermark, the number of bytes already consumed,
 * and the next pass reads on from there. If a log has become shorter than its watermark or is
 * gone, the index is rebuilt. The tests append to logs, run a pass, then open the index again and
 * compare rows and watermarks. The last test lets several processes do this at once to check that
 * the two stay in step.
 */
#include "core/runs_index/index_ingest.h"
#include "core/runs_index/runs_index_db.h"
#include "core/support/path_text.h"
#include "tests/core/runs_index/runs_index_fixture.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tamsu {
namespace {

using testing::append_text;
using testing::provenance_line;
using testing::run_line;
using testing::TempDir;

// One step is needed before the value can be read, and a COUNT query yields exactly one row to
// step to.
std::int64_t count(sqlite::Database& database, std::string const& sql) {
    auto statement = MUST(database.prepare(sql));
    MUST(statement.step());
    return MUST(statement.integer(0));
}

// Has to match the key under which the ingest stores a log's watermark, since the tests look it up
// by this text.
std::string watermark_key(std::filesystem::path const& file) {
    return "wm:" + platform_string_to_text(file);
}

class IndexIngest : public ::testing::Test {
  protected:
    // Opens its own connection and closes it on return, so each pass knows only what earlier
    // passes stored in the index.
    Result<void> ingest() {
        auto database = MUST(open_runs_index(base));
        return ingest_run_logs(database, base);
    }
    sqlite::Database index() { return MUST(open_runs_index(base)); }

    TempDir dir;
    std::filesystem::path base = dir.path();
    std::filesystem::path runs_log = base / "a/.veyra/runs.jsonl";
};

TEST_F(IndexIngest, a_partial_last_line_waits_for_its_line_break) {
    std::string const complete =
        run_line("r1", 1) + "\n" + run_line("r2", 2) + "\n" + run_line("r3", 3) + "\n";
    // Ten bytes of the fourth line arrive without a line break, so the watermark stops at the end
    // of the third line and not at the end of the file.
    std::string const fourth = run_line("r4", 4);
    append_text(runs_log, complete + fourth.substr(0, 10));
    ASSERT_TRUE(ingest());
    auto database = index();
    EXPECT_EQ(count(database, "SELECT COUNT(*) FROM runs"), 3);
    EXPECT_EQ(get_meta_value(database, watermark_key(runs_log)), static_cast<std::int64_t>(complete.size()));

    // The pass starts again at the beginning of the fourth line and now finds it whole. Had the
    // watermark moved past the ten bytes, only the tail of the line would be read. The extra 1 in
    // the expected value is the line break.
    append_text(runs_log, fourth.substr(10) + "\n");
    ASSERT_TRUE(ingest());
    EXPECT_EQ(count(database, "SELECT COUNT(*) FROM runs"), 4);
    EXPECT_EQ(get_meta_value(database, watermark_key(runs_log)),
              static_cast<std::int64_t>(complete.size() + fourth.size() + 1));
}

TEST_F(IndexIngest, run_lines_are_stored_as_read_with_their_surface_defaulted) {
    std::string with_invalid_byte = run_line("bad", 3, "ok", "local", "sX");
    // The byte 0xFF never occurs in valid UTF-8, so the session id can't be stored unchanged.
    with_invalid_byte.replace(with_invalid_byte.find("sX"), 2, "s\xff");
    // Six lines in all: two run lines, an empty one, one of spaces, one that is not JSON, and the
    // run line with the bad byte. Only the three run lines become rows.
    append_text(runs_log, run_line("plain", 1) + "\n" + run_line("empty", 2, "ok", "") + "\r\n" + "\n  \n" +
                              "not json\n" + with_invalid_byte + "\r\n");
    ASSERT_TRUE(ingest());
    auto database = index();
    // Sorting by ts gives the rows the order 1, 2, 3 in which their lines were made, which the
    // indexes below rely on.
    auto rows = MUST(database.prepare("SELECT run_id, surface, session_id, json FROM runs ORDER BY ts"));
    std::vector<std::tuple<std::string, std::string, std::optional<std::string>, std::string>> stored;
    while (MUST(rows.step()) == sqlite::Step::Row)
        stored.emplace_back(MUST(rows.text(0)), MUST(rows.text(1)), MUST(rows.optional_text(2)),
                            MUST(rows.text(3)));
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0], std::make_tuple(std::string("plain"), std::string("local"),
                                         std::optional<std::string>(), run_line("plain", 1)));
    // A surface given as empty text stays empty; the default is not put in its place.
    EXPECT_EQ(std::get<1>(stored[1]), "");
    // The stored JSON lacks the carriage return that ended this line in the log.
    EXPECT_EQ(std::get<3>(stored[1]), run_line("empty", 2, "ok", ""));
    // The bad byte was replaced by U+FFFD, whose UTF-8 form is EF BF BD, and the row was kept.
    EXPECT_EQ(std::get<2>(stored[2]), "s\xEF\xBF\xBD");
    EXPECT_EQ(std::get<3>(stored[2]).find('\r'), std::string::npos);
    // The watermark reaches the end of the file, so the skipped lines count as consumed and are
    // not read again.
    EXPECT_EQ(get_meta_value(database, watermark_key(runs_log)),
              static_cast<std::int64_t>(std::filesystem::file_size(runs_log)));
}

TEST_F(IndexIngest, provenance_lines_with_paths_leaving_the_workspace_are_not_indexed) {
    auto const log = base / "a/.veyra/provenance.jsonl";
    std::string lines;
    // Only the last path is indexed. "./x.txt" is dropped too, although it would resolve inside
    // the workspace.
    for (char const* path : {"../x.txt", "C:\\x.txt", "./x.txt", "/etc/x.txt", "", "data/x.txt"})
        lines += provenance_line(path, 1, 5) + "\n";
    // An invalid byte in a provenance line drops the line, unlike in a run line, where the byte is
    // replaced.
    lines += "{\"path\":\"bad\xff\",\"version\":1,\"ts\":1,\"tool\":\"t\"}\n";
    append_text(log, lines);
    ASSERT_TRUE(ingest());
    auto database = index();
    auto rows = MUST(database.prepare("SELECT workspace, path FROM artifact_versions"));
    ASSERT_EQ(MUST(rows.step()), sqlite::Step::Row);
    EXPECT_EQ(MUST(rows.text(0)), platform_string_to_text(base / "a"));
    EXPECT_EQ(MUST(rows.text(1)), "data/x.txt");
    // The second step finds no further row, which proves that the other six lines left nothing
    // behind.
    EXPECT_EQ(MUST(rows.step()), sqlite::Step::Done);
}

// The watermark becomes 1 although no row was added, so the empty line is not read again.
TEST_F(IndexIngest, a_log_of_one_line_break_moves_the_watermark_only) {
    append_text(runs_log, "\n");
    ASSERT_TRUE(ingest());
    auto database = index();
    EXPECT_EQ(count(database, "SELECT COUNT(*) FROM runs"), 0);
    EXPECT_EQ(get_meta_value(database, watermark_key(runs_log)), 1);
}

// Both logs hold the same run id. The row from workspace a stays, and the one from b neither
// replaces it nor adds a second.
TEST_F(IndexIngest, the_same_run_id_keeps_the_row_of_the_log_copied_first) {
    append_text(base / "a/.veyra/runs.jsonl", run_line("dup", 1, "from-a") + "\n");
    append_text(base / "b/.veyra/runs.jsonl", run_line("dup", 1, "from-b") + "\n");
    ASSERT_TRUE(ingest());
    auto database = index();
    EXPECT_EQ(count(database, "SELECT COUNT(*) FROM runs WHERE status='from-a'"), 1);
    EXPECT_EQ(count(database, "SELECT COUNT(*) FROM runs"), 1);
}

// Each change makes the watermarks contradict the logs; the next ingest rebuilds from what remains.
TEST_F(IndexIngest, a_log_that_shrank_or_vanished_or_a_folder_gone_rebuilds_the_index) {
    struct Case {
        char const* name;
        void (*change)(std::filesystem::path const& root);
        // How many provenance rows survive: 1 while a's provenance log is still there, 0 once the
        // whole folder is removed.
        std::int64_t versions_left;
    };
    Case const cases[] = {
        {"log truncated",
         [](auto const& root) { std::filesystem::resize_file(root / "a/.veyra/runs.jsonl", 0); }, 1},
        {"log deleted", [](auto const& root) { std::filesystem::remove(root / "a/.veyra/runs.jsonl"); }, 1},
        {"folder removed", [](auto const& root) { std::filesystem::remove_all(root / "a"); }, 0},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        // A folder of its own for each case, so that no logs or index rows carry over from the
        // case before.
        TempDir fresh;
        std::filesystem::path const root = fresh.path();
        append_text(root / "a/.veyra/runs.jsonl", run_line("a1", 1) + "\n" + run_line("a2", 2) + "\n");
        append_text(root / "a/.veyra/provenance.jsonl", provenance_line("x.txt", 1, 1) + "\n");
        append_text(root / "b/.veyra/runs.jsonl", run_line("b1", 3) + "\n");
        {
            // The first pass stores three runs and the watermarks that the change will contradict.
            // The inner block closes this connection before the logs are touched.
            auto database = MUST(open_runs_index(root));
            ASSERT_TRUE(ingest_run_logs(database, root));
            EXPECT_EQ(count(database, "SELECT COUNT(*) FROM runs"), 3);
        }
        test.change(root);
        auto database = MUST(open_runs_index(root));
        // A row the logs never held shows that the index was emptied, not merely added to.
        MUST(database.execute("INSERT INTO runs(run_id,ts,json) VALUES('stray',0,'{}')"));
        ASSERT_TRUE(ingest_run_logs(database, root));
        // Of a1, a2, b1 and the stray row only b1 is left, because its log is the only one that
        // still holds a run.
        EXPECT_EQ(count(database, "SELECT COUNT(*) FROM runs"), 1);
        EXPECT_EQ(count(database, "SELECT COUNT(*) FROM runs WHERE run_id='b1'"), 1);
        EXPECT_EQ(count(database, "SELECT COUNT(*) FROM artifact_versions"), test.versions_left);
    }
}

TEST(IndexLogPiece, reads_from_the_offset_at_most_so_much_and_only_regular_files) {
    TempDir dir;
    append_text(dir / "log", "abcdef");
    EXPECT_EQ(read_log_piece(dir / "log", 2, 100), "cdef");
    // A negative offset reads from the start of the file.
    EXPECT_EQ(read_log_piece(dir / "log", -5, 100), "abcdef");
    EXPECT_EQ(read_log_piece(dir / "log", 1, 3), "bcd");
    // Past the end the result is empty text, which differs from the missing value given for a file
    // that can't be read.
    EXPECT_EQ(read_log_piece(dir / "log", 10, 100), "");
    EXPECT_EQ(read_log_piece(dir / "missing", 0, 100), std::nullopt);
    EXPECT_EQ(read_log_piece(dir.path(), 0, 100), std::nullopt);
    // Opening a pipe for reading normally waits for a writer, and none exists here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(read_log_piece(dir / "fifo", 0, 100), std::nullopt) << "a pipe never blocks the ingest";
}

// A log of several pieces, with a line longer than a piece in the middle.
TEST_F(IndexIngest, a_log_is_read_piece_by_piece_and_an_overlong_line_is_passed_over) {
    std::string log;
    int lines = 0;
    // The log grows to at least two pieces, so one read can't cover it. The counter leaves out the
    // overlong line, which is longer than a piece and so can't be found whole in a single read.
    while (log.size() < 2 * log_piece_bytes) {
        log += run_line("r-" + std::to_string(lines), static_cast<std::uint64_t>(lines)) + "\n";
        ++lines;
        if (lines == 100)
            log += "{\"runId\":\"" + std::string(log_piece_bytes + 10, 'x') + "\"}\n";
    }
    // Comes after the overlong line, so its row shows that reading picked up again at a proper
    // line start.
    log += run_line("last", 1) + "\n";
    append_text(runs_log, log);

    ASSERT_TRUE(ingest());

    auto database = index();
    // The added 1 is the line "last"; the overlong line has no row.
    EXPECT_EQ(count(database, "SELECT COUNT(*) FROM runs"), lines + 1);
    EXPECT_EQ(count(database, "SELECT COUNT(*) FROM runs WHERE run_id='last'"), 1);
    // The overlong line is counted as consumed, otherwise later passes would meet it again.
    EXPECT_EQ(get_meta_value(database, watermark_key(runs_log)), static_cast<std::int64_t>(log.size()));
}

// Ingests over and over in a child process until `stop_at`, checking after each pass that every
// run line before the stored watermark has its row. Exits 0 when it always held.
[[noreturn]] void ingest_and_check_until(std::filesystem::path const& base, std::filesystem::path const& log,
                                         std::chrono::steady_clock::time_point stop_at) {
    // Once set to 1 it is never reset, so a single mismatch in any pass decides the exit status.
    int status = 0;
    while (std::chrono::steady_clock::now() < stop_at) {
        auto database = open_runs_index(base);
        if (!database || !ingest_run_logs(*database, base)) {
            continue; // a busy database is no fault; rows missing behind a watermark are
        }
        // Watermark and row count must come from the same state of the index. Without the
        // transaction another process could commit between the two reads, and the numbers would
        // not belong together.
        auto read = sqlite::Transaction::begin(*database, sqlite::TransactionKind::Deferred);
        std::int64_t const watermark = get_meta_value(*database, watermark_key(log));
        auto rows = database->prepare("SELECT COUNT(*) FROM runs WHERE run_id LIKE 'a-%'");
        if (!read || !rows || !rows->step())
            continue;
        std::int64_t const indexed = rows->integer(0).value_or(-1);
        // The log may have grown since the watermark was read. As lines are only ever appended to
        // it, cutting the text at the watermark gives just the part the index claims to hold.
        auto const prefix =
            read_log_piece(log, 0, 1 << 30).value_or("").substr(0, static_cast<std::size_t>(watermark));
        // Each run line ends in one line break, so the breaks in that part give the expected
        // number of rows. A count that couldn't be read is -1 and never matches.
        if (indexed != std::count(prefix.begin(), prefix.end(), '\n'))
            status = 1;
    }
    // Ends the child at once, without running exit handlers or destructors for the objects it
    // copied from the parent at the fork.
    std::_Exit(status);
}

TEST_F(IndexIngest, concurrent_ingests_never_leave_rows_missing_behind_a_watermark) {
    auto const other_log = base / "b/.veyra/runs.jsonl";
    append_text(runs_log, run_line("a-0", 0) + "\n");
    // Creates the index before the children start. The connection is closed again by then, which
    // matters because an SQLite connection must not be carried across a fork.
    ASSERT_TRUE(ingest());
    auto const stop_at = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::vector<pid_t> children;
    for (int child = 0; child < 3; ++child) {
        pid_t const pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            ingest_and_check_until(base, runs_log, stop_at);
        children.push_back(pid);
    }
    // The log grows while a second workspace's log comes and goes, so the children keep meeting
    // passes of each other and resets.
    int next = 1;
    while (std::chrono::steady_clock::now() < stop_at) {
        for (int line = 0; line < 5; ++line, ++next)
            append_text(runs_log,
                        run_line("a-" + std::to_string(next), static_cast<std::uint64_t>(next)) + "\n");
        // Each round adds 5, so next runs 6, 11, 16 and its parity alternates: one round removes
        // the second log, the following one writes it again. Removing a file that isn't there does
        // no harm.
        if (next % 2 == 0)
            std::filesystem::remove(other_log);
        else
            append_text(other_log, run_line("b-" + std::to_string(next), 1) + "\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (pid_t const pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Checking for a normal exit first means that a child killed by a signal counts as a
        // failure too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a child found rows missing";
    }
    // Takes in the lines written after the children's last passes, so that a-0 up to the last id
    // can be counted in full.
    ASSERT_TRUE(ingest());
    auto database = index();
    EXPECT_EQ(count(database, "SELECT COUNT(*) FROM runs WHERE run_id LIKE 'a-%'"), next);
}

} // namespace
} // namespace tamsu
