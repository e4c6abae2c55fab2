/*
 * Drives the runtime monitor from its smallest steps to the whole: cutting a byte stream into
 * lines, cleaning and logging a line, choosing an error excerpt, and recording the end of a
 * process. The stream cases run over a real pipe, and the process cases spawn /bin/sh and pass its
 * error stream to runtime_monitor. Results are read back from an environment over a temporary
 * folder: its recent lines, its record and debug.log. The record is filled before the monitor
 * starts, because the outcome depends on whether the monitor's generation equals the record's.
 */
#include "core/runtime/runtime_monitor.h"
#include "tests/support/temp_dir.h"

#include <atomic>
#include <csignal>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace tamsu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::read_text;
using testing::TempDir;

// Writing from a second thread lets input larger than the pipe's buffer pass, where writing it all
// before reading would block. The writer is joined on return, before the read end closes, so
// `bytes` need only outlive the call.
std::vector<std::string> lines_of_stream(std::string const& bytes) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    UniqueFd read_end(ends[0]);
    // The closure owns the write end, so the pipe closes when the writer finishes, and the reader
    // then sees the end of the stream.
    std::jthread writer([&bytes, write_end = UniqueFd(ends[1])] {
        std::size_t written = 0;
        while (written < bytes.size()) {
            // A write may take only part of the bytes, so each round goes on from the offset
            // reached.
            ssize_t const count = ::write(write_end.get(), bytes.data() + written, bytes.size() - written);
            ASSERT_GT(count, 0);
            written += static_cast<std::size_t>(count);
        }
    });
    std::vector<std::string> lines;
    pump_runtime_output(read_end.get(), [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

TEST(RuntimeMonitor, cuts_the_stream_at_every_carriage_return_and_line_feed) {
    // CR and LF each cut, so "\r\n" yields an empty line between them. What follows the last cut
    // is delivered too, even when empty.
    EXPECT_THAT(lines_of_stream("one\r\ntwo\nthree"), ElementsAre("one", "", "two", "three"));
    EXPECT_THAT(lines_of_stream("last\n"), ElementsAre("last", ""));
    EXPECT_THAT(lines_of_stream(""), ElementsAre(""));
}

TEST(RuntimeMonitor, an_overlong_line_arrives_in_pieces_of_64_kibibytes) {
    auto const lines = lines_of_stream(std::string(70'000, 'x'));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 65'536u);
    EXPECT_EQ(lines[1].size(), 4'464u);
}

TEST(RuntimeMonitor, cleaning_removes_escape_sequences_and_surrounding_blanks) {
    struct Case {
        std::string bytes;
        std::string cleaned;
    };
    // A lone escape loses only itself, while an unfinished sequence is dropped up to the end of
    // the line. Blanks are trimmed after the sequences are gone, so those between two sequences
    // vanish as well.
    std::vector<Case> const cases = {
        {"\x1b[31mError: boom\x1b[0m", "Error: boom"},
        {"  \x1b[1;32m  \x1b[0m \t", ""},
        {"\x1b[31m  padded \x1b[0m", "padded"},
        {"a\x1bXb", "aXb"},
        {"a\x1b\x1b[2Kb", "ab"},
        {"tail\x1b", "tail"},
        {"cut\x1b[12;3", "cut"},
        {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(clean_runtime_line(c.bytes), c.cleaned) << c.bytes;
}

TEST(RuntimeMonitor, logs_each_line_and_keeps_the_last_eight) {
    TempDir dir;
    auto const env = new_app_env(dir.path(), {}, std::nullopt, "0.6.8");
    handle_runtime_line(*env, "\x1b[31mError: boom\x1b[0m");
    handle_runtime_line(*env, " \x1b[0m ");
    for (int index = 1; index <= 8; ++index)
        handle_runtime_line(*env, "line " + std::to_string(index));

    std::string const log = read_text(dir / "debug.log");
    EXPECT_THAT(log, HasSubstr(" [opencode] Error: boom\n"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 9) << "the blank line is not logged";
    auto lines = env->agent_runtime.recent_lines.lock_or_abort();
    // Nine lines with text went in, so the oldest, the error line, has dropped out.
    EXPECT_THAT(*lines,
                ElementsAre("line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8"));
}

TEST(RuntimeMonitor, the_excerpt_starts_at_the_newest_error_line) {
    struct Case {
        std::deque<std::string> lines;
        std::optional<std::string> excerpt;
    };
    // The excerpt joins the newest error line and all later ones with spaces. Without an error
    // line it is the last line alone, and without lines there is none.
    std::vector<Case> const cases = {
        {{"starting", "Error: port in use", "at listen"}, "Error: port in use at listen"},
        {{"ERROR one", "error two", "after"}, "error two after"},
        {{"starting", "listening"}, "listening"},
        {{}, std::nullopt},
    };
    for (Case const& c : cases)
        EXPECT_EQ(runtime_error_excerpt(c.lines), c.excerpt);
}

TEST(RuntimeMonitor, the_excerpt_is_cut_after_500_characters) {
    std::string const exactly(500, 'e');
    EXPECT_EQ(runtime_error_excerpt({exactly}), exactly);
    // "é" is two bytes but counts as one character: 1 + 499 make the 500 kept, and the ellipsis
    // comes on top.
    std::string const long_line = "é" + std::string(599, 'x');
    EXPECT_EQ(runtime_error_excerpt({long_line}), "é" + std::string(499, 'x') + "…");
}

// Starts a shell as the slot's current process and runs a monitor over its error stream to the end.
void run_monitor_over(EnvState const& env, std::string const& script, std::uint64_t monitor_generation) {
    platform::ProcessOptions options;
    options.program = "/bin/sh";
    options.arguments = {"-c", script};
    options.stderr_mode = platform::Stdio::Pipe;
    auto child = MUST(platform::spawn_process(options));
    // The stream and the pid are taken before `child` is moved into the record.
    UniqueFd stream = std::move(child.stderr_pipe());
    pid_t const server = child.pid();
    {
        // The lock must end with this block, since the monitor updates the same record.
        auto record = env->agent_runtime.record.lock_or_abort();
        // Callers pass 4 to act as the current server's monitor and 3 for a replaced one.
        record->generation = 4;
        record->child = std::move(child);
        record->base_url = "http://127.0.0.1:4096";
    }
    runtime_monitor(env, std::move(stream), monitor_generation, server);
}

TEST(RuntimeMonitor, the_end_of_the_current_server_is_recorded_with_its_failure_text) {
    TempDir dir;
    auto const env = new_app_env(dir.path(), {}, std::nullopt, "0.6.8");
    run_monitor_over(env, "echo starting >&2; echo 'Error: port in use' >&2; exit 3", 4);

    auto record = env->agent_runtime.record.lock_or_abort();
    EXPECT_FALSE(record->child);
    EXPECT_FALSE(record->base_url);
    EXPECT_EQ(record->exits, 1u);
    EXPECT_EQ(record->failure, "Error: port in use");
    EXPECT_THAT(read_text(dir / "debug.log"), HasSubstr(" [opencode] terminated: code=3\n"));
}

TEST(RuntimeMonitor, without_output_the_failure_names_the_exit_status) {
    TempDir dir;
    auto const env = new_app_env(dir.path(), {}, std::nullopt, "0.6.8");
    // With no line to quote, the failure text falls back to the exit status.
    run_monitor_over(env, "exit 1", 4);
    EXPECT_EQ(env->agent_runtime.record.lock_or_abort()->failure, "the agent runtime code=1");
}

TEST(RuntimeMonitor, the_end_of_a_replaced_server_leaves_the_slot_alone) {
    TempDir dir;
    auto const env = new_app_env(dir.path(), {}, std::nullopt, "0.6.8");
    run_monitor_over(env, "echo 'Error: old' >&2", 3);

    auto record = env->agent_runtime.record.lock_or_abort();
    EXPECT_TRUE(record->child);
    EXPECT_EQ(record->base_url, "http://127.0.0.1:4096");
    EXPECT_EQ(record->exits, 0u);
    EXPECT_FALSE(record->failure);
}

// Servers whose end the monitor must see though their error stream tells it nothing: one left a
// process that keeps the stream open, one closed the stream but goes on running.
TEST(RuntimeMonitor, the_end_is_recorded_whatever_holds_the_error_stream) {
    struct Case {
        char const* what;
        char const* script;
        char const* status;
    };
    // In the first case the background sleep inherits the stream, so its end comes long after the
    // shell's exit. In the second the stream ends at once while the process lives on, and the
    // expected status shows that it is killed.
    for (Case const c :
         {Case{"a process it left holds the stream", "echo 'Error: gone' >&2; sleep 300 & exit 3", "code=3"},
          Case{"it closed the stream and runs on", "exec 2>&-; exec sleep 300", "signal=9"}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        auto const env = new_app_env(dir.path(), {}, std::nullopt, "0.6.8");
        // `$$` is the shell's own pid, which `exec` keeps, so the file names the process to clean
        // up in both cases.
        std::string const script = "echo $$ > '" + (dir / "group").string() + "'; " + c.script;
        std::atomic<bool> done = false;
        std::jthread monitor([&] {
            run_monitor_over(env, script, 4);
            done = true;
        });
        // Waits 30 seconds at most, far less than the 300 of either sleep.
        for (int i = 0; i < 300 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Read before the kill below, which could itself let a stuck monitor finish and set
        // `done`.
        bool const ended_in_time = done;
        // The server's group holds what it left; ending it also frees a monitor that is stuck.
        auto group = [&] {
            std::ifstream in(dir / "group");
            pid_t leader = 0;
            in >> leader;
            // Stays 0 while the file is absent or still empty.
            return leader;
        };
        for (int i = 0; i < 300 && group() <= 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A negative pid signals the whole group. The check keeps out 0, which would signal the
        // test's own group.
        if (pid_t const leader = group(); leader > 0)
            ::kill(-leader, SIGKILL);
        monitor.join();
        EXPECT_TRUE(ended_in_time) << "the monitor waited for what the server left";
        auto record = env->agent_runtime.record.lock_or_abort();
        EXPECT_FALSE(record->child);
        EXPECT_FALSE(record->base_url);
        EXPECT_EQ(record->exits, 1u);
        EXPECT_THAT(read_text(dir / "debug.log"),
                    HasSubstr(std::string(" [opencode] terminated: ") + c.status));
    }
}

} // namespace
} // namespace tamsu
