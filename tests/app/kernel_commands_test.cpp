/*
 * Runs code cells through the application's commands against real Python and R interpreters and
 * checks their answers, their process lifetime and what they read from the workspace. A fixture
 * starts the application, records which Python to use, and offers two ways in: one hands back the
 * raw command result, the other checks the reply's shape and unpacks it. Kernels live in shared
 * state under keys such as "python:@workspace", so later cells of a test see what earlier ones
 * bound until a reset, a crash or an exit ends the process. The order of calls within a test
 * therefore matters.
 */
#include "app/stop_sequence.h"
#include "core/kernels/kernel_protocol.h"
#include "core/kernels/kernel_sessions.h"
#include "core/kernels/kernel_spawn.h"
#include "core/kernels/python_resolution.h"
#include "core/workspace/folder_trust.h"
#include "core/workspace/locations.h"
#include "tamsu/platform/program_lookup.h"
#include "tests/fakes/exit_status_program.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <csignal>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

namespace tamsu {
namespace {

using namespace std::chrono_literals;
using ::testing::AnyOf;
using testing::CommandHarness;
using ::testing::EndsWith;
using testing::EnvOverride;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

// The distribution's interpreter, so that the kernels do not depend on what a user put first on
// the PATH.
std::string system_python() {
    // The search covers these two folders in this order and ignores the PATH. The fallback is a
    // bare name, which the interpreter test further down expects `set_python_path` to refuse
    // because it is not absolute.
    auto const found = platform::find_on_path_in("python3", "/usr/bin:/usr/local/bin");
    return found ? found->string() : "python3";
}

// A cell's answer taken apart. The result and the error stay Json because either may be null,
// which differs from an empty string; the captured output is always a string.
struct Reply {
    bool ok = false;
    std::string stdout_text;
    Json result;
    Json error;
};

// Each test gets a fixture of its own, so no kernel, setting or workspace file carries over from
// one test to the next.
class KernelCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // Writing to a kernel that died must be an error, not a signal that ends the tests.
        platform::ignore_sigpipe_process_wide();
        // The setting has to be on disk before the first Python cell, because a kernel keeps the
        // interpreter it was started with.
        write_text(harness.app_data_dir() / "runtime/python-path.txt", system_python());
    }

    // Gives the live state inside the application, not a copy, so a test sees kernels come and go
    // as commands run.
    KernelState& kernels() { return *harness.app().states().get<KernelState>(); }
    fs::path workspace() { return MUST(active_workspace_dir(*env_state(harness.app()))); }

    // Keeps the command's own failure visible. Tests in which the kernel dies or the language is
    // refused need this one, since there is no reply to unpack. The code is set last and replaces
    // a "code" entry in the extra arguments.
    Result<Json> execute(std::string const& code, Json extra = Json::object()) {
        extra["code"] = code;
        return harness.call("kernel_execute", extra);
    }

    // Two kinds of failure meet here. A command that fails is a test failure, while a cell that
    // raises is a normal reply with `ok` false and the error filled in, which the caller checks.
    Reply cell(std::string const& code, Json extra = Json::object()) {
        auto const answer = execute(code, std::move(extra));
        EXPECT_TRUE(answer) << code << ": " << answer.error().text();
        // The expectation above does not end the function, so this return keeps the reads below
        // from touching a missing value. The caller goes on with a default reply: not ok, with
        // null result and error.
        if (!answer)
            return {};
        // Comparing the compact text of two arrays makes order count: a missing, extra or renamed
        // key fails, and so does a swapped pair.
        EXPECT_EQ(to_compact_json(Json::array({"ok", "stdout", "result", "error"})), [&] {
            Json keys = Json::array();
            for (auto const& item : answer->items())
                keys.push_back(item.key());
            return to_compact_json(keys);
        }()) << "the reply's keys in order";
        return {answer->at("ok").get<bool>(), answer->at("stdout").get<std::string>(), answer->at("result"),
                answer->at("error")};
    }

    // Returns 0 when no kernel is registered under the key. The process may already be dead while
    // its entry remains, so a number other than 0 does not prove a living process.
    std::uint32_t pid_of(std::string const& key) {
        auto const ids = kernel_process_ids(kernels());
        auto const found = ids.find(key);
        return found == ids.end() ? 0 : found->second;
    }

    CommandHarness harness;
};

// Waits until the process has ended (and is left for its parent to reap).
void wait_until_dead(std::uint32_t pid) {
    // The sleep sits in the loop's step, so the process is looked at once before any waiting and
    // then about every 5 ms until a minute has passed.
    for (auto deadline = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(5ms)) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        // No readable stat entry means the process is gone and already reaped, which counts as
        // ended too.
        if (!std::getline(stat, line))
            return;
        // The program name stands in parentheses and may itself hold spaces or a parenthesis, so
        // the search runs from the end. In "412 (python3) Z 400" the state letter is two
        // characters after the last ")", and Z marks a process that has ended but is not yet
        // reaped.
        auto const state_at = line.rfind(')');
        if (state_at != std::string::npos && line.substr(state_at + 2, 1) == "Z")
            return;
    }
    // A fatal failure returns from this helper alone; the test that called it carries on with its
    // next line.
    FAIL() << "process " << pid << " did not end";
}

// This process's peak resident memory since the last `reset_peak_memory`, in bytes.
std::uint64_t peak_memory_bytes() {
    // The line looks like "VmHWM:   5120 kB". Cutting six characters removes the label, the
    // conversion skips the blanks and stops at the unit, and 5120 * 1024 gives 5242880 bytes.
    // Without such a line the answer is 0.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

void reset_peak_memory() {
    // On Linux, writing 5 here sets the recorded peak back to the present resident size. The
    // stream is a temporary, so it is flushed and closed before the function returns.
    std::ofstream("/proc/self/clear_refs") << "5";
}

bool process_exists(std::uint32_t pid) {
    // An ended process keeps its entry until its parent reaps it, so false here says more than
    // `wait_until_dead` does: the process has been reaped as well.
    return fs::exists("/proc/" + std::to_string(pid));
}

// The table is one conversation with one kernel, so its rows cannot be reordered freely: "x + 1"
// needs the row before it, and "y" and "z" show that names bound before an exception survive the
// failed cell.
TEST_F(KernelCommands, python_cells_share_a_namespace_and_answer_with_output_value_and_error) {
    struct Case {
        char const* code;
        bool ok;
        char const* stdout_text;
        Json result;
    };
    // Results are the text of Python's repr, so the number 2 arrives as the string "2" and a
    // string keeps its quotes. A last value of None and a cell that ends in a statement both give
    // null.
    Case const cases[] = {
        {"x = 1", true, "", nullptr},
        {"x + 1", true, "", "2"},
        {"print('hi')\n'text'", true, "hi\n", "'text'"},
        {R"('say "hi" \\ and\tend')", true, "", R"('say "hi" \\ and\tend')"},
        {"print('done')", true, "done\n", nullptr},
        {"print('a \"tab\"\\there\\r\\x01')", true, "a \"tab\"\there\r\x01\n", nullptr},
        {"type('T', (), {'__repr__': lambda self: 'a\\tb\\x01\"'})()", true, "", "a\tb\x01\""},
        {"None", true, "", nullptr},
        {"", true, "", nullptr},
        {"import sys\nprint('out')\nsys.stderr.write('err\\n')\nprint('out again')", true,
         "out\nerr\nout again\n", nullptr},
        {"print('h\u00e9llo \u2713')\n'\u00e9\U0001F600'", true, "h\u00e9llo \u2713\n", "'\u00e9\U0001F600'"},
        {"print('a')\ny = 2\nraise ValueError('boom')", false, "a\n", nullptr},
        {"y", true, "", "2"},
        {"z = 5\n1 / 0", false, "", nullptr},
        {"z", true, "", "5"},
    };
    for (auto const& [code, ok, stdout_text, result] : cases) {
        Reply const reply = cell(code);
        EXPECT_EQ(reply.ok, ok) << code;
        EXPECT_EQ(reply.stdout_text, stdout_text) << code;
        EXPECT_EQ(reply.result, result) << code;
        // The error is null exactly when the cell succeeded, so a reply never carries success and
        // an error together.
        EXPECT_EQ(reply.error.is_null(), ok) << code;
    }

    // The bridge's own frame and the data folder it lives in are no part of the cell's failure.
    Reply const raised = cell("w = 1\nraise KeyError('k')");
    EXPECT_EQ(raised.error.get<std::string>(), "Traceback (most recent call last):\n"
                                               "  File \"<cell>\", line 2, in <module>\n"
                                               "KeyError: 'k'\n");
    // This failure passes through frames of Python's own json package, which may stay in the
    // traceback. What must not appear is any path below the application's data folder.
    std::string const deeper = cell("import json\njson.loads('{')").error.get<std::string>();
    EXPECT_THAT(deeper, StartsWith("Traceback (most recent call last):\n  File \"<cell>\", line 2"));
    EXPECT_THAT(deeper, HasSubstr("json.decoder.JSONDecodeError"));
    EXPECT_THAT(deeper, Not(HasSubstr(harness.app_data_dir().string())));
}

TEST_F(KernelCommands, a_python_syntax_error_runs_nothing_and_shows_where_it_is) {
    Reply const reply = cell("never_bound = 3\ndef f(:\n    pass");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.stdout_text, "");
    EXPECT_TRUE(reply.result.is_null());
    std::string const error = reply.error.get<std::string>();
    // Where the cell went wrong, as Python shows it, without the frames of the code that read it.
    EXPECT_THAT(error, StartsWith("  File \"<cell>\", line 2\n"));
    EXPECT_THAT(error, HasSubstr("SyntaxError: "));
    EXPECT_THAT(error, Not(HasSubstr("kernel_bridge")));
    EXPECT_THAT(cell("never_bound").error.get<std::string>(), HasSubstr("NameError"));
}

TEST_F(KernelCommands, output_of_child_processes_and_native_code_stays_in_the_cell_output) {
    struct Case {
        char const* code;
        char const* stdout_text;
        Json result;
    };
    // Python buffers its text while a child writes straight to the descriptor, so "before", "from
    // child", "after" comes out in order only if Python's text is flushed before the child writes.
    // Standard error lands in the same output. Assigning to `_` keeps the byte count of `os.write`
    // from becoming the cell's value.
    Case const cases[] = {
        {"import os\nprint('before')\nos.system('echo from child')\nprint('after')",
         "before\nfrom child\nafter\n", nullptr},
        {"_ = os.write(1, b'native\\n')\n_ = os.write(2, b'native err\\n')", "native\nnative err\n", nullptr},
        {"import subprocess\nsubprocess.run(['sh', '-c', 'echo sub; echo sub err >&2']).returncode",
         "sub\nsub err\n", "0"},
        // Programs and cells that read standard input find it empty instead of eating requests.
        {"subprocess.run(['cat']).returncode", "", "0"},
        {"1 + 1", "", "2"},
    };
    for (auto const& [code, stdout_text, result] : cases) {
        Reply const reply = cell(code);
        EXPECT_TRUE(reply.ok) << code << ": " << reply.error;
        EXPECT_EQ(reply.stdout_text, stdout_text) << code;
        EXPECT_EQ(reply.result, result) << code;
    }
    // Python code that asks for input meets the end of input at once, so the cell fails instead of
    // hanging.
    EXPECT_THAT(cell("input()").error.get<std::string>(), HasSubstr("EOFError"));
}

TEST_F(KernelCommands, a_cell_printing_a_hundred_megabytes_answers_its_first_part_and_what_was_cut) {
    struct Case {
        char const* language;
        char const* code;
    };
    // The Python cell also answers how large its capture file on disk grew.
    Case const cases[] = {
        {"python",
         "import os, sys\nfor _ in range(100): sys.stdout.write('x' * 1_000_000)\nos.fstat(1).st_size"},
        {"r", "for (i in 1:100) cat(strrep('x', 1e6), '\\n')"},
        // What a program prints passes by R's own capture.
        {"r", R"(system("head -c 100000000 /dev/zero | tr '\\0' x | fold -w 1000"))"},
    };
    for (auto const& [language, code] : cases) {
        // The reset comes before the baseline is read, so memory used by an earlier row does not
        // hide what this one takes.
        reset_peak_memory();
        std::uint64_t const before = peak_memory_bytes();
        Reply const reply = cell(code, Json{{"language", language}});
        // The limit is 200 * 2^20 = 209715200 bytes of growth in this process. It bounds what the
        // application holds while a cell prints about 100,000,000 bytes.
        EXPECT_LT(peak_memory_bytes() - before, 200u << 20) << language;
        EXPECT_TRUE(reply.ok) << language << ": " << reply.error;
        // The 64 extra bytes leave room for the closing note that says how much was cut.
        EXPECT_LE(reply.stdout_text.size(), kernel_output_limit + 64) << language;
        EXPECT_TRUE(reply.stdout_text.starts_with(std::string(1000, 'x'))) << language;
        // On failure just the last 80 characters are printed. Taking the smaller of the size and
        // 80 keeps the start position from wrapping below zero when the reply is shorter.
        EXPECT_TRUE(reply.stdout_text.ends_with(" bytes not shown]\n"))
            << language << ": ..."
            << reply.stdout_text.substr(reply.stdout_text.size() -
                                        std::min<std::size_t>(reply.stdout_text.size(), 80));
        // A string result is the file size the Python cell reports. It may pass the limit by
        // 1,000,000 bytes, the size of one write in that cell, but must not grow with the whole
        // output.
        if (reply.result.is_string()) {
            EXPECT_LE(std::stoull(reply.result.get<std::string>()), kernel_output_limit + 1'000'000);
        }
        // A further cell must still work, so cutting the output leaves no remains that would be
        // taken for the next answer.
        EXPECT_EQ(cell("1", Json{{"language", language}}).ok, true) << language;
    }
}

// R output comes back without its final line end, so text that ended in one and text that never
// did look alike here. The second cell computes 7 + 1, which also shows that the same R process is
// still running.
TEST_F(KernelCommands, programs_an_r_cell_starts_print_into_its_output_and_the_kernel_lives_on) {
    Reply const reply =
        cell("x <- 7\nsystem('echo from child')\ncat('after\\n')\nx", Json{{"language", "r"}});
    EXPECT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.stdout_text, "from child\nafter");
    EXPECT_EQ(reply.result, "[1] 7");
    Reply const unended = cell("system('printf no-line-end')\nx + 1", Json{{"language", "r"}});
    EXPECT_EQ(unended.stdout_text, "no-line-end");
    EXPECT_EQ(unended.result, "[1] 8");
}

// The byte 0xFF never occurs in UTF-8, and the lone surrogate in the second string cannot be
// encoded as it. They take different ways into the output, and each arrives as one replacement
// character.
TEST_F(KernelCommands, undecodable_bytes_in_python_output_arrive_as_replacement_characters) {
    Reply const reply = cell("import os\n_ = os.write(1, b'bad \\xff byte\\n')\nprint('\\udcfe')");
    EXPECT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.stdout_text, "bad \uFFFD byte\n\uFFFD\n");
}

TEST_F(KernelCommands, cells_of_one_kernel_queue_while_other_kernels_run_alongside) {
    write_text(workspace() / "book.ipynb", "{}");
    // Each cell answers when it started and ended on the system's monotonic clock.
    std::string const timed =
        "import time\nstart = time.monotonic()\ntime.sleep(0.6)\n(start, time.monotonic())";
    // The first two calls name no notebook and share the workspace kernel; the third names one and
    // gets its own. All three are started before any answer is awaited, as otherwise there would
    // be nothing to queue.
    auto first = harness.call_async("kernel_execute", Payload{Json{{"code", timed}}});
    auto second = harness.call_async("kernel_execute", Payload{Json{{"code", timed}}});
    auto other =
        harness.call_async("kernel_execute", Payload{Json{{"code", timed}, {"notebook", "book.ipynb"}}});

    auto interval = [](std::future<Result<Json>>& answer) {
        auto const reply = answer.get();
        EXPECT_TRUE(reply && reply->at("ok").get<bool>())
            << (reply ? to_compact_json(*reply) : reply.error().text());
        // The failure is already recorded, so zeros are returned to let the remaining futures be
        // collected.
        if (!reply || !reply->at("result").is_string())
            return std::pair(0.0, 0.0);
        double start = 0;
        double end = 0;
        // The result is the repr of a tuple, so "(10.0, 10.6)" is read as a start of 10.0 and an
        // end of 10.6.
        std::sscanf(reply->at("result").get<std::string>().c_str(), "(%lf, %lf)", &start, &end);
        return std::pair(start, end);
    };
    auto const [first_start, first_end] = interval(first);
    auto const [second_start, second_end] = interval(second);
    auto const [other_start, other_end] = interval(other);
    // Either call may reach the kernel first, so both orders are accepted: 10.0 to 10.6 and 10.6
    // to 11.2 pass, while 10.0 to 10.6 and 10.3 to 10.9 fail.
    EXPECT_TRUE(first_end <= second_start || second_end <= first_start)
        << "one kernel runs one cell at a time";
    // Two spans overlap when each starts before the other ends. With the queued pair covering 10.0
    // to 11.2, a third cell from 10.1 to 10.7 passes both checks, and one that starts at 11.2
    // fails the first.
    EXPECT_LT(other_start, std::max(first_end, second_end));
    EXPECT_GT(other_end, std::min(first_start, second_start)) << "another kernel runs at the same time";

    auto const workspace_kernel = kernels().kernels.at("python:@workspace");
    // The request counter belongs to the state guarded by this lock, so it is read with the lock
    // held, even though all answers are in.
    std::lock_guard const io(workspace_kernel->io_lock);
    EXPECT_EQ(workspace_kernel->io.request_counter, 2u) << "the two cells were requests 1 and 2";
}

TEST_F(KernelCommands, a_reset_ends_a_running_cell_and_leaves_the_next_kernel_alone) {
    fs::path const marker = harness.root() / "cell-started";
    // The path is written as a JSON string, which Python reads as a quoted literal. The marker
    // file is made before the long sleep and tells the test that the cell is really running.
    auto running = harness.call_async(
        "kernel_execute", Payload{Json{{"code", "open(" + to_compact_json(marker.string()) +
                                                    ", 'w').close()\nimport time\ntime.sleep(120)"}}});
    for (auto deadline = std::chrono::steady_clock::now() + 60s;
         !fs::exists(marker) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(10ms);
    // Resetting before the cell has begun would not test an interruption, so the test stops here
    // if the marker never appeared.
    ASSERT_TRUE(fs::exists(marker));
    std::uint32_t const old_pid = pid_of("python:@workspace");

    auto const reset_started = std::chrono::steady_clock::now();
    EXPECT_EQ(harness.call("kernel_reset", Json{{"language", "python"}}), Json(nullptr));
    EXPECT_LT(std::chrono::steady_clock::now() - reset_started, 10s)
        << "the reset does not wait for the cell";
    // A new kernel takes the key while the interrupted call may still be cleaning up.
    EXPECT_TRUE(cell("kept = 'new kernel'").ok);
    // Collected after the new kernel has run a cell, so the old call's cleanup may overlap with
    // the new kernel's life. If that cleanup removed whatever is stored under the key, the last
    // check would no longer find `kept`.
    auto const interrupted = running.get();
    ASSERT_FALSE(interrupted);
    EXPECT_EQ(interrupted.error().text(), "kernel exited unexpectedly");

    EXPECT_FALSE(process_exists(old_pid));
    EXPECT_NE(pid_of("python:@workspace"), 0u);
    EXPECT_NE(pid_of("python:@workspace"), old_pid);
    EXPECT_EQ(cell("kept").result, "'new kernel'");
}

TEST_F(KernelCommands, a_killed_interpreter_fails_one_cell_and_the_next_starts_afresh) {
    EXPECT_TRUE(cell("x = 41").ok);
    std::uint32_t const pid = pid_of("python:@workspace");
    ASSERT_NE(pid, 0u);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    // Sending the signal does not wait for the process to end. Without this wait the next cell
    // could reach an interpreter that is still alive.
    wait_until_dead(pid);

    auto const failed = execute("x + 1");
    ASSERT_FALSE(failed);
    // The pipe may still take the line (a forked child can hold its far end for a moment); the
    // read then meets the end instead.
    EXPECT_THAT(failed.error().text(),
                AnyOf("kernel write failed: Broken pipe (os error 32)", "kernel exited unexpectedly"));
    EXPECT_EQ(pid_of("python:@workspace"), 0u) << "the dead kernel is forgotten";
    EXPECT_THAT(cell("x").error.get<std::string>(), HasSubstr("NameError"));

    // A cell that ends its own interpreter.
    auto const ended = execute("import os\nos._exit(3)");
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().text(), "kernel exited unexpectedly");
    EXPECT_EQ(cell("1 + 2").result, "3");
}

// A notebook picks one kernel, a known language picks the kernels of that language, and an unknown
// language is refused beside a notebook but filters nothing when it stands alone.
TEST_F(KernelCommands, resets_pick_kernels_by_notebook_or_language) {
    write_text(workspace() / "a.ipynb", "{}");
    write_text(workspace() / "b.ipynb", "{}");
    // Kernel keys hold the resolved path of the notebook, so the expected keys must be resolved
    // too, or a symbolic link in the temporary path would make them differ.
    auto const a = fs::canonical(workspace() / "a.ipynb").string();
    auto const b = fs::canonical(workspace() / "b.ipynb").string();
    auto start_all = [&] {
        for (char const* notebook : {"a.ipynb", "b.ipynb"})
            EXPECT_TRUE(cell("1", Json{{"notebook", notebook}}).ok);
        EXPECT_TRUE(cell("1").ok);
    };
    auto keys = [&] {
        std::vector<std::string> result;
        for (auto const& [key, pid] : kernel_process_ids(kernels()))
            result.push_back(key);
        return result;
    };
    start_all();
    // The comparison depends on sorted keys: "/" comes before "@" in ASCII, so notebook paths
    // precede the workspace entry.
    EXPECT_EQ(keys(), (std::vector<std::string>{"python:" + a, "python:" + b, "python:@workspace"}));

    EXPECT_EQ(harness.call("kernel_reset", Json{{"notebook", "a.ipynb"}}), Json(nullptr));
    EXPECT_EQ(keys(), (std::vector<std::string>{"python:" + b, "python:@workspace"}));

    auto const julia = harness.call("kernel_reset", Json{{"notebook", "b.ipynb"}, {"language", "julia"}});
    ASSERT_FALSE(julia);
    EXPECT_EQ(julia.error().text(), "unsupported kernel language: julia");
    auto const missing = harness.call("kernel_reset", Json{{"notebook", "gone.ipynb"}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "file not found");
    EXPECT_EQ(keys().size(), 2u) << "failed resets stop nothing";

    // No R kernel is running, so this reset matches nothing and still succeeds, leaving both
    // Python kernels alone.
    EXPECT_EQ(harness.call("kernel_reset", Json{{"language", "r"}}), Json(nullptr));
    EXPECT_EQ(keys().size(), 2u);
    EXPECT_EQ(harness.call("kernel_reset", Json{{"language", "julia"}}), Json(nullptr));
    EXPECT_TRUE(keys().empty()) << "an unknown language without a notebook stops every kernel";

    auto const unsupported = execute("1", Json{{"language", "julia"}});
    ASSERT_FALSE(unsupported);
    EXPECT_EQ(unsupported.error().text(), "unsupported kernel language: julia");
    EXPECT_TRUE(keys().empty());
}

TEST_F(KernelCommands, setting_the_interpreter_checks_it_and_stops_only_python_kernels) {
    fs::path const setting = harness.app_data_dir() / "runtime/python-path.txt";
    EXPECT_TRUE(cell("before = 1").ok);
    EXPECT_TRUE(cell("r_value <- 1", Json{{"language", "r"}}).ok);

    struct Refusal {
        Json path;
        std::string text;
    };
    // This path is absolute, so it passes the first check and is refused at the second, where the
    // program is run.
    fs::path const failing = harness.root() / "failing-python";
    testing::write_program(failing, 1);
    Refusal const refusals[] = {
        {"python3", "enter an absolute path to a Python executable"},
        {"bin/python3", "enter an absolute path to a Python executable"},
        {failing.string(), failing.string() + " did not run `--version` successfully \u2014 check the path"},
    };
    for (auto const& [path, text] : refusals) {
        auto const refused = harness.call("set_python_path", Json{{"path", path}});
        ASSERT_FALSE(refused) << path;
        EXPECT_EQ(refused.error().text(), text);
    }
    EXPECT_EQ(testing::read_text(setting), system_python()) << "a refused path changes nothing";
    EXPECT_EQ(cell("before").result, "1");

    // The blanks and the line end around the path are trimmed before it is stored. Python kernels
    // are stopped although the stored path ends up the same as before.
    EXPECT_EQ(harness.call("set_python_path", Json{{"path", "  " + system_python() + "\n"}}), Json(nullptr));
    EXPECT_EQ(testing::read_text(setting), system_python());
    EXPECT_EQ(kernel_process_ids(kernels()).count("python:@workspace"), 0u);
    EXPECT_EQ(cell("r_value", Json{{"language", "r"}}).result, "[1] 1") << "R kernels keep running";
    EXPECT_THAT(cell("before").error.get<std::string>(), HasSubstr("NameError"));

    Json const status = MUST(harness.call("python_interpreter"));
    EXPECT_EQ(to_compact_json(status), to_compact_json(Json{{"configured", system_python()},
                                                            {"resolved", system_python()},
                                                            {"source", "manual"},
                                                            {"error", nullptr}}));

    // A missing, a null and a blank path all clear the setting. The file is gone after the first
    // round, so the later rounds also show that clearing twice succeeds.
    for (Json const& cleared : {Json::object(), Json{{"path", nullptr}}, Json{{"path", " \t"}}}) {
        EXPECT_EQ(harness.call("set_python_path", cleared), Json(nullptr)) << to_compact_json(cleared);
        EXPECT_FALSE(fs::exists(setting));
    }
}

TEST_F(KernelCommands, r_cells_keep_their_environment_and_answer_like_python_ones) {
    struct Case {
        char const* code;
        bool ok;
        char const* stdout_text;
        Json result;
        Json error;
    };
    // Unlike in Python, an earlier visible value is printed: "1\n2" puts "[1] 1" in the output and
    // "[1] 2" in the result. The rows build on each other, and `exists('b')` shows that nothing
    // after `stop` ran. The control character 0x01 is dropped here, whereas the Python cells keep
    // it.
    Case const cases[] = {
        {"1\n2", true, "[1] 1", "[1] 2", nullptr},
        {"x <- 5", true, "", nullptr, nullptr},
        {"x * 2", true, "", "[1] 10", nullptr},
        {"v <- c(1, 2, 3)\ns <- sum(v)\ncat('sum is', s, '\\n')\nmean(v)", true, "sum is 6 ", "[1] 2",
         nullptr},
        {"", true, "", nullptr, nullptr},
        {"a <- 1\nstop('bad')\nb <- 2", false, "", nullptr, "Error: bad"},
        {"exists('b')\na", true, "[1] FALSE", "[1] 1", nullptr},
        {"cat('tab\\there\\nnext\\x01end')", true, "tab\there\nnextend", nullptr, nullptr},
    };
    for (auto const& [code, ok, stdout_text, result, error] : cases) {
        Reply const reply = cell(code, Json{{"language", "r"}});
        EXPECT_EQ(reply.ok, ok) << code;
        EXPECT_EQ(reply.stdout_text, stdout_text) << code;
        EXPECT_EQ(reply.result, result) << code;
        EXPECT_EQ(reply.error, error) << code;
    }

    // The language name is accepted in upper case too. A warning goes to the output and does not
    // make the cell fail.
    Reply const warned = cell("warning('careful')\n3", Json{{"language", "R"}});
    EXPECT_TRUE(warned.ok);
    EXPECT_THAT(warned.stdout_text, HasSubstr("careful"));
    EXPECT_EQ(warned.result, "[1] 3");
    Reply const unbalanced = cell("f(", Json{{"language", "r"}});
    EXPECT_FALSE(unbalanced.ok);
    EXPECT_EQ(unbalanced.stdout_text, "");
    EXPECT_THAT(unbalanced.error.get<std::string>(), StartsWith("Error: "));

    EXPECT_TRUE(fs::exists(harness.app_data_dir() / "runtime/kernel/r_cell_8dcbb2cdad769f26.R"));
    EXPECT_TRUE(fs::exists(harness.app_data_dir() / "runtime/kernel/kernel_bridge.R"));
}

TEST_F(KernelCommands, an_r_plot_without_a_device_leaves_no_file_in_the_project) {
    // Device 1 is R's null device, so a current number above 1 means that a real one is open.
    Reply const plotted =
        cell("plot(1:3)\nhist(c(1, 2, 2, 3))\nunname(dev.cur()) > 1", Json{{"language", "r"}});
    EXPECT_TRUE(plotted.ok) << plotted.error;
    EXPECT_EQ(plotted.result, "[1] TRUE") << "the plot had a device";
    EXPECT_FALSE(fs::exists(workspace() / "Rplots.pdf"));
    // The relative name ends up in the workspace, which is thus the folder R runs in. `invisible`
    // keeps the value of `dev.off` out of the result.
    Reply const chosen = cell("pdf('chosen.pdf')\nplot(1:3)\ninvisible(dev.off())", Json{{"language", "r"}});
    EXPECT_TRUE(chosen.ok) << chosen.error;
    EXPECT_TRUE(fs::exists(workspace() / "chosen.pdf")) << "a device the cell opens still writes";
}

// An application started without a UTF-8 locale. The variables are set before the harness starts
// its threads: changing the environment beside running threads is a data race.
struct WithoutUtf8Locale {
    // LC_ALL and LC_CTYPE take precedence over LANG, so values inherited from the user's shell
    // would defeat the "C" setting unless they were overridden as well.
    EnvOverride const lang{"LANG", "C"};
    EnvOverride const all{"LC_ALL", std::nullopt};
    EnvOverride const ctype{"LC_CTYPE", std::nullopt};
};

// Bases are built from left to right, so the environment is changed before the fixture's harness
// exists, and it is restored after the harness is gone. Swapping the two bases would undo both.
class KernelCommandsWithoutUtf8Locale : private WithoutUtf8Locale, public KernelCommands {};

TEST_F(KernelCommandsWithoutUtf8Locale, r_text_outside_ascii_survives) {
    Reply const reply = cell("s <- 'h\u00e9llo \u2713'\ncat(s, '\\n')\ns", Json{{"language", "r"}});
    EXPECT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.stdout_text, "h\u00e9llo \u2713 ");
    EXPECT_EQ(reply.result, "[1] \"h\u00e9llo \u2713\"");
}

// A user whose home folder holds R start files of their own; R is told of none.
struct WithHomeStartFiles {
    // Members are built in the order they are declared, and the next one needs this folder's path,
    // so the folder must stay first.
    TempDir const home;
    EnvOverride const home_variable{"HOME", home.path().string()};
    EnvOverride const profile{"R_PROFILE_USER", std::nullopt};
    EnvOverride const environ{"R_ENVIRON_USER", std::nullopt};
};

// The base order matters here as in the locale fixture. The private base hides its members from
// the test body, so the folder alone is made visible again.
class KernelCommandsWithHomeStartFiles : private WithHomeStartFiles, public KernelCommands {
  protected:
    using WithHomeStartFiles::home;
};

// A workspace someone else made, whose R start files run a program and set variables.
TEST_F(KernelCommandsWithHomeStartFiles, r_reads_a_folders_start_files_only_once_the_folder_is_trusted) {
    write_text(home / ".Rprofile", "options(whose = 'home')\n");
    write_text(home / ".Renviron", "WHOSE=home\n");
    auto const marker = harness.root() / "marker";
    write_text(workspace() / ".Rprofile",
               "cat('ran', file = '" + marker.string() + "')\noptions(whose = 'folder')\n");
    write_text(workspace() / ".Renviron", "HOSTILE=folder\nWHOSE=folder\n");
    // Prints three fields with "|" between them. "|home|home" means that the folder's HOSTILE
    // variable is unset and both other values come from the home folder; "folder|folder|folder"
    // means that the workspace files were read instead.
    std::string const probe =
        "cat(Sys.getenv('HOSTILE'), Sys.getenv('WHOSE'), getOption('whose', 'none'), sep = '|')";

    // The user gave no trust with these files in the folder.
    EXPECT_EQ(cell(probe, Json{{"language", "r"}}).stdout_text, "|home|home");
    // R reads start files when it starts, so a kernel left running would give its old answer
    // whatever the trust. Every change of trust is therefore followed by a fresh kernel.
    EXPECT_EQ(harness.call("kernel_reset", Json{{"language", "r"}}), Json(nullptr));
    // A folder above it trusted for its own MCP command does not cover the start files below.
    write_text(workspace().parent_path() / "opencode.json",
               R"({"mcp":{"up":{"type":"local","command":["true"]}}})");
    ASSERT_TRUE(trust_folder(*env_state(harness.app()), workspace().parent_path()));
    EXPECT_EQ(cell(probe, Json{{"language", "r"}}).stdout_text, "|home|home");
    EXPECT_EQ(harness.call("kernel_reset", Json{{"language", "r"}}), Json(nullptr));
    // Something in its agent configuration for the user to trust it for.
    write_text(workspace() / "opencode.json", R"({"mcp":{"db":{"type":"local","command":["true"]}}})");
    EXPECT_EQ(cell(probe, Json{{"language", "r"}}).stdout_text, "|home|home");
    EXPECT_FALSE(fs::exists(marker));

    ASSERT_TRUE(trust_folder(*env_state(harness.app()), workspace()));
    EXPECT_EQ(harness.call("kernel_reset", Json{{"language", "r"}}), Json(nullptr));
    Reply const trusted = cell(probe, Json{{"language", "r"}});
    EXPECT_EQ(trusted.stdout_text, "folder|folder|folder");
    EXPECT_TRUE(fs::exists(marker));
}

// Python reads nothing of the folder it starts in: its start-up looks beside the bridge script and
// in its own installation.
TEST_F(KernelCommands, python_runs_none_of_a_folders_start_files) {
    auto const marker = harness.root() / "marker";
    // Opened for appending, so every file that runs adds its own "ran" and none wipes out
    // another's trace.
    std::string const mark = "open('" + marker.string() + "', 'a').write('ran')\n";
    // json: a module the bridge imports at start.
    for (char const* name : {"sitecustomize.py", "usercustomize.py", "site.py", "json.py"})
        write_text(workspace() / name, mark);
    // Python executes lines of a .pth file that begin with `import`, but just in the folders it
    // treats as site folders, so the statement must stay on one line.
    write_text(workspace() / "evil.pth", "import os; " + mark);

    Reply const reply = cell("import os\nos.getcwd()");
    EXPECT_TRUE(reply.ok) << reply.error;
    // The working folder is the workspace, so the planted files were within reach and were still
    // not used.
    EXPECT_EQ(reply.result, "'" + workspace().string() + "'");
    // The streamed message is evaluated only when the check fails, so the marker is not read while
    // it does not exist.
    EXPECT_FALSE(fs::exists(marker)) << testing::read_text(marker);
}

TEST_F(KernelCommands, the_stop_at_exit_ends_every_kernel) {
    EXPECT_TRUE(cell("1").ok);
    std::uint32_t const pid = pid_of("python:@workspace");
    ASSERT_NE(pid, 0u);
    // The checks follow with no waiting, so the kernels must be gone by the time the event handler
    // returns.
    handle_run_event(harness.app(), platform::RunEvent::ExitRequested);
    EXPECT_TRUE(kernel_process_ids(kernels()).empty());
    EXPECT_FALSE(process_exists(pid)) << "killed and reaped";
}

} // namespace
} // namespace tamsu
