/*
 * Runs real child processes through the agent commands and checks what the interface would be told
 * about them. A started agent has two pumps, for output and standard error, and a watcher; their
 * `acp:line` and `acp:exit` events reach a recorder attached as the shell, which the helpers
 * filter by agent id. Events arrive from other threads, so the tests wait for a condition, and
 * wait for the threads to end before they claim that nothing more will come. The fixture supplies
 * the active workspace needed by a start and stops whatever is left.
 */
#include "app/managed_states.h"
#include "app/terminals/acp_agents.h"
#include "core/workspace/folder_trust.h"
#include "core/workspace/switching.h"
#include "tamsu/platform/process.h"
#include "tests/support/command_harness.h"
#include "tests/support/desktop_process.h"
#include "tests/support/event_recorder.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::CommandHarness;
using testing::EventRecorder;
using testing::RecordedEvent;

std::string const agent_program = std::string(TAMSU_FAKES_DIR) + "/echo-acp-agent";

// Keeps the order of arrival and picks one agent's events, since the recorder holds those of each
// agent in the test.
std::vector<std::string> lines_of(std::vector<RecordedEvent> const& events, std::string const& id) {
    std::vector<std::string> lines;
    for (RecordedEvent const& event : events) {
        if (event.name == "acp:line" && event.payload["agentId"] == id)
            lines.push_back(event.payload["line"].get<std::string>());
    }
    return lines;
}

std::vector<std::string> exits_of(std::vector<RecordedEvent> const& events, std::string const& id) {
    std::vector<std::string> reasons;
    for (RecordedEvent const& event : events) {
        if (event.name == "acp:exit" && event.payload["agentId"] == id)
            reasons.push_back(event.payload["reason"].get<std::string>());
    }
    return reasons;
}

// Owns the application and the recorder that listens to it. The recorder is declared last and
// therefore destroyed first, so the application must have let go of it before the members are torn
// down.
class AcpTest : public ::testing::Test {
  protected:
    AcpTest() {
        // As the application does at start: an agent that has gone is a write error, not a signal.
        platform::ignore_sigpipe_process_wide();
        harness.app().attach_shell(&recorder);
        fs::create_directories(harness.root() / "workspace");
        MUST(set_active_workspace(*env_state(harness.app()), (harness.root() / "workspace").string()));
    }
    ~AcpTest() override {
        // Agents stop before the shell is detached, because their threads can still send events to
        // the recorder until they end. A false result means that some thread outlived the 30
        // seconds.
        EXPECT_TRUE(stop_all_acp_agents(*harness.app().states().get<AcpState>(), 30s));
        harness.app().attach_shell(nullptr);
    }

    Result<Json> start(std::string const& id, std::string const& command,
                       std::vector<std::string> const& args) {
        return harness.call("acp_start", {{"agentId", id}, {"command", command}, {"args", args}});
    }
    int running_threads() const { return harness_state()->threads.running(); }
    // After a stop, or after an agent's exit, its threads end without a further word.
    bool threads_end_down_to(int count) const {
        // Accepts fewer threads than `count`, since they may go on ending between two looks; a
        // test that needs an exact number checks it afterwards.
        return testing::eventually([&] { return running_threads() <= count; }, 30s);
    }
    std::shared_ptr<AcpState> harness_state() const {
        // The harness hands out its application only through a non-const call; the cast lets the
        // const helpers use it.
        return const_cast<CommandHarness&>(harness).app().states().get<AcpState>();
    }

    CommandHarness harness;
    EventRecorder recorder;
};

TEST_F(AcpTest, lines_travel_both_ways_and_a_stop_sends_no_exit) {
    ASSERT_TRUE(start("echo", agent_program, {}));
    // Had the second program been started, it would have ended at once and sent an exit; success
    // here means that the running agent was kept.
    EXPECT_TRUE(start("echo", "/bin/false", {})) << "a running id starts nothing";
    ASSERT_TRUE(harness.call("acp_send",
                             {{"agentId", "echo"}, {"line", R"({"jsonrpc":"2.0","id":1,"params":"hi"})"}}));
    // This line brings its own newline and the one before does not: both must reach the agent as
    // one line each, giving two answers. Without `params` the echo is null.
    ASSERT_TRUE(
        harness.call("acp_send", {{"agentId", "echo"}, {"line", "{\"jsonrpc\":\"2.0\",\"id\":2}\n"}}));
    ASSERT_TRUE(recorder.wait_until([](auto const& events) { return lines_of(events, "echo").size() == 2; }));
    EXPECT_EQ(lines_of(recorder.events(), "echo"),
              (std::vector<std::string>{R"({"jsonrpc": "2.0", "id": 1, "result": {"echo": "hi"}})",
                                        R"({"jsonrpc": "2.0", "id": 2, "result": {"echo": null}})"}));
    EXPECT_EQ(harness.call("acp_running").value(), Json::array({"echo"}));

    ASSERT_TRUE(harness.call("acp_stop", {{"agentId", "echo"}}));
    // The absence of an exit event can be checked only after the watcher has ended; before that,
    // one might still be on its way.
    ASSERT_TRUE(threads_end_down_to(0)) << "a watcher that saw its agent stopped ends";
    EXPECT_TRUE(exits_of(recorder.events(), "echo").empty());
    EXPECT_EQ(harness.call("acp_running").value(), Json::array());
    auto const sent = harness.call("acp_send", {{"agentId", "echo"}, {"line", "x"}});
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().text(), "that agent is not running");
}

// An agent reads the settings of the folder it starts in, as ours does.
TEST_F(AcpTest, an_agent_waits_for_the_trust_of_a_workspace_that_holds_agent_settings) {
    auto const workspace = harness.root() / "workspace";
    // The settings name a command to run, so merely starting an agent in this folder could execute
    // something that the workspace brought along.
    testing::write_text(workspace / "opencode.json", R"({"mcp":{"db":{"type":"local","command":["true"]}}})");
    auto const refused = start("echo", agent_program, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "could not start " + agent_program +
                                          ": the workspace holds agent settings that you have not trusted "
                                          "yet; trust the folder first");
    EXPECT_EQ(harness.call("acp_running").value(), Json::array());

    // The same start as before now succeeds, so trust was the one thing that held it back.
    ASSERT_TRUE(trust_folder(*env_state(harness.app()), workspace));
    ASSERT_TRUE(start("echo", agent_program, {}));
    EXPECT_EQ(harness.call("acp_running").value(), Json::array({"echo"}));
}

TEST_F(AcpTest, output_lines_drop_their_endings_and_blank_lines) {
    ASSERT_TRUE(start("crlf", agent_program, {"print-crlf"}));
    ASSERT_TRUE(recorder.wait_until([](auto const& events) { return exits_of(events, "crlf").size() == 1; }));
    // The exit event may overtake the last output lines, so the list is compared only after the
    // pumps have ended.
    ASSERT_TRUE(threads_end_down_to(0)) << "the pumps have passed on every line";
    EXPECT_EQ(lines_of(recorder.events(), "crlf"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(AcpTest, an_exit_reports_its_status_and_the_end_of_standard_error) {
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // The arguments are the number of `e` characters and the exit code: 3000 written leave the
    // last 500 in the reason, and 0 written leave out the colon and the text.
    std::vector<Case> const cases = {
        {{"stderr-exit", "3000", "2"}, agent_program + " exited (code 2): " + std::string(500, 'e')},
        {{"stderr-exit", "0", "0"}, agent_program + " exited (code 0)"},
    };
    for (Case const& test : cases) {
        // Ids differ by case, `agent-3000` and `agent-0`, because the recorder keeps the events of
        // the earlier case.
        std::string const id = "agent-" + test.args[1];
        ASSERT_TRUE(start(id, agent_program, test.args));
        ASSERT_TRUE(
            recorder.wait_until([&](auto const& events) { return exits_of(events, id).size() == 1; }));
        EXPECT_EQ(exits_of(recorder.events(), id).front(), test.reason);
    }
}

// After a line that is not UTF-8 the agent writes an error line far longer than the limit and more
// than a pipe holds, then one output line longer than its limit: it must neither die of a broken pipe
// nor lose the line after either.
TEST_F(AcpTest, errors_are_read_past_a_line_that_is_not_utf8_and_an_overlong_line_is_skipped) {
    // The shell's printf turns `\377` into the byte 0xFF, which UTF-8 never contains; it comes
    // back as U+FFFD. The 300,000 `e` and the 40,000,000 `x` are each a single line, and both are
    // missing from what is expected, while the lines after them are present.
    std::string const script = "printf 'bad \\377 line\\n' >&2; head -c 300000 /dev/zero | tr '\\0' e >&2; "
                               "echo >&2; echo 'error after' >&2; "
                               "head -c 40000000 /dev/zero | tr '\\0' x; echo; echo after";
    ASSERT_TRUE(start("noisy", "/bin/sh", {"-c", script}));
    ASSERT_TRUE(
        recorder.wait_until([](auto const& events) { return exits_of(events, "noisy").size() == 1; }));
    EXPECT_EQ(exits_of(recorder.events(), "noisy").front(),
              "/bin/sh exited (code 0): bad \uFFFD line\nerror after")
        << exits_of(recorder.events(), "noisy").front().substr(0, 100);
    // Output is waited for separately, as the exit may be told first. The first line to arrive
    // must already be `after`, or the comparison fails.
    ASSERT_TRUE(recorder.wait_until([](auto const& events) { return !lines_of(events, "noisy").empty(); }));
    EXPECT_EQ(lines_of(recorder.events(), "noisy"), std::vector<std::string>{"after"});
}

TEST_F(AcpTest, start_errors_name_the_command) {
    auto const blank = start("x", "   ", {});
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error().text(), "an ACP agent needs a command to run");
    // Reusing the id `x` also shows that a failed start leaves it free: a start under a running id
    // would succeed without doing anything.
    auto const missing = start("x", "no-such-agent-program", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "could not start no-such-agent-program: program not found");
}

// A watcher belongs to one start: after a stop and a new start under the same id, the old one
// ends and only the new agent's exit is told, once.
TEST_F(AcpTest, a_restart_under_the_same_id_is_watched_by_its_own_watcher_only) {
    // The two agents are started under different command names, so the reason `python3 exited
    // (code 3)` tells which of them the exit belongs to.
    ASSERT_TRUE(start("same", agent_program, {"sleep"}));
    ASSERT_TRUE(harness.call("acp_stop", {{"agentId", "same"}}));
    ASSERT_TRUE(start("same", "python3", {agent_program, "exit-later", "3"}));
    ASSERT_TRUE(threads_end_down_to(3)) << "the old watcher ends";
    // The wait above would also pass with fewer than three threads; this makes sure that the new
    // agent's own three are still there.
    EXPECT_EQ(running_threads(), 3) << "the new agent's pumps and watcher only";
    ASSERT_TRUE(recorder.wait_until([](auto const& events) { return exits_of(events, "same").size() == 1; }));
    ASSERT_TRUE(threads_end_down_to(0)) << "no watcher is left to tell another exit";
    EXPECT_EQ(exits_of(recorder.events(), "same"), (std::vector<std::string>{"python3 exited (code 3)"}));
}

// A program the agent started keeps its streams open after the agent has gone: the stop at exit
// still returns only once every pump and watcher has ended, for the application goes after it.
TEST_F(AcpTest, the_stop_at_exit_returns_once_every_thread_of_the_agents_has_ended) {
    // setsid moves the first sleep into a session of its own, out of reach of a signal to the
    // agent's process group, while it keeps the inherited output streams open: the pumps see no
    // end of file. `$!` is its pid, and exec turns the shell itself into the second sleep.
    ASSERT_TRUE(start("holder", "/bin/sh", {"-c", "setsid sleep 7402 & echo held-$!; exec sleep 7403"}));
    ASSERT_TRUE(recorder.wait_until([](auto const& events) { return !lines_of(events, "holder").empty(); }));
    std::string const line = lines_of(recorder.events(), "holder").front();
    ASSERT_TRUE(line.starts_with("held-")) << line;
    // For `held-4321` the text from position 5 is 4321.
    pid_t const holder = std::stoi(line.substr(5));
    // kill treats 0, 1 and negative numbers specially: 0 would signal the test's own process
    // group.
    ASSERT_GT(holder, 1);
    EXPECT_TRUE(stop_all_acp_agents(*harness_state(), 30s));
    // Checked at once, without a wait, because the stop promises that the threads have ended when
    // it returns.
    EXPECT_EQ(running_threads(), 0);
    ::kill(holder, SIGKILL);
}

TEST_F(AcpTest, sending_to_an_agent_that_does_not_read_never_blocks) {
    ASSERT_TRUE(start("deaf", agent_program, {"sleep"}));
    // 64 lines of 64 KiB make 4 MiB, far more than a pipe takes by default on Linux, so a send has
    // to meet a full pipe.
    std::string const line(64 * 1024, 'x');
    // Sends on another thread so that one that blocks is noticed by the time limit and does not
    // hang the test.
    auto sends = std::async(std::launch::async, [&] {
        for (int i = 0; i < 64; ++i) {
            if (auto const sent = harness.call("acp_send", {{"agentId", "deaf"}, {"line", line}}); !sent)
                return sent.error().text();
        }
        return std::string("every line was accepted");
    });
    // The future's destructor waits for its thread, so failing right away would hang here; killing
    // the agent breaks the pipe and releases the send.
    if (sends.wait_for(10s) != std::future_status::ready) {
        // The send holds the table: end the agent by the pid that the debug log names.
        std::string const log = testing::read_text(harness.app_data_dir() / "debug.log");
        std::size_t const at = log.find("child started pid=");
        // 18 is the length of `child started pid=`, so the number begins there; stoi stops at the
        // first character that is not a digit.
        if (at != std::string::npos)
            ::kill(std::stoi(log.substr(at + 18)), SIGKILL);
        FAIL() << "a send waited for the agent";
    }
    std::string const failure = sends.get();
    EXPECT_TRUE(failure.starts_with("could not write to the agent: the program is not reading its input"))
        << failure;
}

TEST(AcpExitReason, keeps_the_last_500_characters_of_standard_error) {
    // The first character is é, two bytes in UTF-8, so the tail has 500 characters but 501 bytes.
    // With `x` in front, only the `x` may go; a limit counted in bytes would cut é in half.
    std::string const tail = "\xC3\xA9" + std::string(499, 'z');
    EXPECT_EQ(acp_exit_reason("node", "code 1", "x" + tail), "node exited (code 1): " + tail);
    EXPECT_EQ(acp_exit_reason("node", "signal 9", ""), "node exited (signal 9)");
    EXPECT_EQ(acp_exit_reason("npx", "code 1", "short\nlines"), "npx exited (code 1): short\nlines");
}

} // namespace
} // namespace tamsu
