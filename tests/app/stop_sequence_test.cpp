/*
 * Checks how the application ends: stop steps run in order, a deadline bounds them, late commands
 * are refused, and the single-instance hold outlasts the sequence. Most tests drive this through
 * handle_run_event with ExitRequested, and some follow it with Exit, so the stop work has to bear
 * both events. The last tests cover the message a later start hands over and a hand-over between
 * two real processes.
 */
#include "app/process_end.h"
#include "app/single_instance.h"
#include "app/stop_sequence.h"
#include "tests/support/command_harness.h"
#include "tests/support/desktop_process.h"
#include "tests/support/env_override.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace tamsu {
namespace {

using testing::CommandHarness;

TEST(StopSequence, runs_every_step_in_order_even_after_one_fails) {
    CommandHarness harness;
    std::vector<std::string_view> stopped;
    // Builds a step that notes its name before it may throw, so the failing step is listed as
    // well.
    auto step = [&stopped](std::string_view name, bool fails) {
        return StopStep{name, [&stopped, name, fails](Application&) {
                            stopped.push_back(name);
                            if (fails)
                                throw std::runtime_error("cannot kill");
                        }};
    };
    std::vector<StopStep> const steps = {step("browser sessions", false), step("agent runtime", true),
                                         step("notebook kernels", false)};
    // The exception from the second step must stay inside this call: the third step still runs,
    // and nothing reaches the test.
    run_stop_sequence(harness.app(), steps);
    EXPECT_EQ(stopped,
              (std::vector<std::string_view>{"browser sessions", "agent runtime", "notebook kernels"}));
}

// An exit whose one stop step never returns; it ends the process with code 1 should the step return
// after all.
void exit_with_a_hanging_stop_step() {
    CommandHarness harness;
    // No value is ever set, so the step below waits its full 90 seconds, far longer than the
    // deadline of 200 milliseconds.
    std::promise<void> never;
    auto const waited = never.get_future();
    std::vector<StopStep> const steps = {
        {"hangs", [&waited](Application&) { (void)waited.wait_for(std::chrono::seconds(90)); }}};
    // The function that arms the deadline is passed in, which lets the test use a short time and
    // exit code 7. That code differs from the 1 below, so the two ways of ending cannot be
    // confused.
    handle_run_event(
        harness.app(), platform::RunEvent::ExitRequested,
        [] { arm_exit_deadline(std::chrono::milliseconds(200), [] { end_process(7, nullptr); }); }, steps);
    std::fprintf(stderr, "the stop step returned before the deadline ended the process\n");
    // _Exit ends the process without running destructors, so tearing down the harness cannot
    // change the result.
    std::_Exit(1);
}

// The deadline is armed at the exit request, before the steps: one that never returns still ends
// with the process when the deadline comes.
TEST(StopSequenceDeathTest, a_stop_step_that_never_returns_still_ends_the_process_by_the_deadline) {
    // In this style gtest starts the test program afresh for the child process. A plain fork would
    // copy only the calling thread, which is risky when other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_with_a_hanging_stop_step(), ::testing::ExitedWithCode(7), "");
}

TEST(StopSequence, ends_the_agent_server_and_a_second_run_finds_nothing) {
    CommandHarness harness;
    AgentRuntime& runtime = env_state(harness.app())->agent_runtime;
    platform::ProcessOptions options;
    options.program = "/bin/sleep";
    options.arguments = {"300"};
    pid_t pid;
    {
        // The inner scope releases the lock before the events are sent. The stop step changes this
        // same record, so holding the lock any longer would block it.
        auto record = runtime.record.lock_or_abort();
        record->child = MUST(platform::spawn_process(options));
        // The number is kept here because the record has no child left to ask after the stop.
        pid = record->child->pid();
        record->base_url = "http://127.0.0.1:4096";
        record->started_at = 1700000000000;
        record->exits = 2;
    }

    // The first event ends the server; the second finds no child and must pass without failing.
    for (auto event : {platform::RunEvent::ExitRequested, platform::RunEvent::Exit})
        handle_run_event(harness.app(), event);

    auto record = runtime.record.lock_or_abort();
    EXPECT_FALSE(record->child);
    EXPECT_FALSE(record->base_url);
    // Only the child and its address are cleared. The start time and the exit count keep the
    // values set above.
    EXPECT_EQ(record->started_at, 1700000000000u);
    EXPECT_EQ(record->exits, 2u);
    // A killed process keeps its /proc entry until its parent waits for it, so a missing entry
    // proves both.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid))) << "killed and reaped";
}

TEST(StopSequence, commands_that_answer_later_are_refused_after_the_exit_request) {
    CommandHarness harness;
    handle_run_event(harness.app(), platform::RunEvent::ExitRequested);
    auto answer = harness.call("create_project", {{"name", "Late"}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text(), "create_project refused: the application is exiting");
    // The refusal comes before the command has any effect: no project folder is left behind.
    EXPECT_FALSE(std::filesystem::exists(harness.root() / "Documents/Tamsu/projects/Late"));
}

TEST(StopSequence, asks_the_agent_browser_to_close_its_sessions_when_it_ships) {
    testing::TempDir dir;
    testing::EnvOverride log("TAMSU_FAKE_AGENT_BROWSER_LOG", (dir / "calls.txt").string());
    // No path and a path to a missing program must both return quietly. Only the third call
    // reaches the fake, so the log holds one line.
    close_managed_browsers(std::nullopt);
    close_managed_browsers(dir / "missing-agent-browser");
    close_managed_browsers(std::filesystem::path(TAMSU_FAKES_DIR) / "agent-browser");
    // The fake makes its log before it writes the line: wait for the whole line.
    auto const written = [&] {
        std::error_code error;
        // The expected line is 38 bytes long with its line break. On an error file_size returns
        // the largest possible value, which would pass the comparison, so the error must be
        // checked too.
        return std::filesystem::file_size(dir / "calls.txt", error) >= 38 && !error;
    };
    // Waits at most 1500 times 10 milliseconds, about 15 seconds.
    for (int i = 0; i < 1500 && !written(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(testing::read_text(dir / "calls.txt"), "--namespace veyra-desktop close --all\n");
}

// A new start hands over to this copy until its process has really ended, so the two never run
// side by side, whatever the exit still waits for after the stop sequence.
TEST(StopSequence, the_single_instance_hold_outlasts_the_stop_sequence) {
    CommandHarness harness;
    testing::TempDir folder;
    auto start = platform::start_single_instance(folder.path(), "org.tamsu.test", "", [](std::string) {});
    ASSERT_TRUE(start);
    auto state = std::make_shared<SingleInstanceState>();
    // The start returns either a hold or HandedOver. As the first start in a new folder it must
    // give the hold, which then belongs to the registered state.
    state->hold = std::move(std::get<std::unique_ptr<platform::SingleInstanceHold>>(*start));
    harness.app().states().manage(state);

    for (auto const event : {platform::RunEvent::ExitRequested, platform::RunEvent::Exit}) {
        handle_run_event(harness.app(), event);
        // Uses the same folder and identifier as the first start, so it meets the hold if that
        // still exists. Were the hold released by either event, this start would get one of its
        // own.
        auto later =
            platform::start_single_instance(folder.path(), "org.tamsu.test", "x", [](std::string) {});
        EXPECT_TRUE(std::holds_alternative<platform::HandedOver>(later.value()));
    }
}

TEST(HandOver, message_is_the_folder_then_the_arguments_joined_with_bars) {
    // Bars inside an argument are not escaped: a|b.csv goes into the message as it is.
    EXPECT_EQ(hand_over_message("/home/r/work", {"/opt/tamsu/tamsu", "--open", "a|b.csv"}),
              "/home/r/work|/opt/tamsu/tamsu|--open|a|b.csv");
    // A lone byte E9 is not valid UTF-8. The folder is then left empty, but its bar stays, so the
    // arguments keep their place.
    EXPECT_EQ(hand_over_message("/home/r/caf\xE9", {"tamsu"}), "|tamsu");
}

TEST(HandOver, a_second_desktop_start_ends_with_code_0_without_a_display) {
    testing::TempDir home;
    platform::Environment environment = platform::Environment::current();
    environment.set("HOME", home.path().string());
    // With a session runtime folder set, the lock lies directly in it and not below the data
    // folder, which is why the wait below looks there.
    environment.set("XDG_RUNTIME_DIR", home.path().string());
    environment.unset("XDG_DATA_HOME");
    platform::ProcessOptions first_start;
    first_start.program = TAMSU_VIRTUAL_DISPLAY;
    first_start.arguments = {TAMSU_EXECUTABLE};
    first_start.environment = environment;
    auto first = MUST(platform::spawn_process(first_start));
    ASSERT_TRUE(
        testing::eventually([&] { return testing::flock_is_held(home / "org.tamsu.rudariv-sim.lock"); },
                            std::chrono::seconds(60)))
        << "the first copy did not take the lock";

    platform::ProcessOptions second_start;
    second_start.program = TAMSU_EXECUTABLE;
    second_start.arguments = {"/some/file.csv"};
    // The first copy has already been started with its own environment, so removing the display
    // affects only the second start.
    environment.unset("DISPLAY");
    second_start.environment = environment;
    auto second = platform::run_captured(second_start);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status.code, 0) << second->stderr_text;
    // try_wait is empty as long as the process has not ended.
    EXPECT_FALSE(first.try_wait()) << "the first copy keeps running";
}

} // namespace
} // namespace tamsu
