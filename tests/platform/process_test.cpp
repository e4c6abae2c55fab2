/*
 * Starts real programs, mostly small shell scripts, and checks what a child receives, what comes
 * back from it and how it ends. Tests that need only the result use run_captured; those that talk
 * to a running child or kill it use spawn_process and the ChildProcess it gives. Processes that
 * are not our own children cannot be waited for, so their end is polled through /proc.
 */
#include "tamsu/platform/process.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace tamsu::platform {
namespace {

using namespace std::chrono_literals;

ProcessOptions shell(std::string script) {
    ProcessOptions options;
    options.program = "/bin/sh";
    options.arguments = {"-c", std::move(script)};
    return options;
}

// True once the process is gone or a zombie that nobody of ours holds.
bool process_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return true;
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may itself contain spaces or parentheses, so the last one is sought.
    // In "42 (sleep) Z 1" the state stands two characters after it. An empty line gives false, and
    // the caller looks again.
    auto const close_paren = line.rfind(')');
    return close_paren != std::string::npos && line.substr(close_paren + 2, 1) == "Z";
}

bool process_ends_within(pid_t pid, std::chrono::milliseconds limit) {
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (process_ended(pid))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    // A last look catches a process that ended during the final sleep, and gives a limit of zero
    // one check.
    return process_ended(pid);
}

TEST(Process, output_streams_and_exit_code_are_kept_apart) {
    auto output = run_captured(shell("echo out; echo err >&2; exit 3"));
    ASSERT_TRUE(output) << output.error().text();
    EXPECT_EQ(output->stdout_text, "out\n");
    EXPECT_EQ(output->stderr_text, "err\n");
    EXPECT_EQ(output->status.code, 3);
    EXPECT_FALSE(output->status.success());
}

TEST(Process, child_gets_the_given_environment_and_nothing_else) {
    ProcessOptions options;
    options.program = "/usr/bin/env";
    // Setting an environment, even an empty one, replaces the inherited one, so env prints just
    // the one variable added below.
    options.environment = Environment();
    options.environment->set("GREETING", "hello world");
    auto output = run_captured(options);
    ASSERT_TRUE(output) << output.error().text();
    EXPECT_EQ(output->stdout_text, "GREETING=hello world\n");
}

TEST(Process, child_runs_in_the_given_folder) {
    testing::TempDir dir;
    auto options = shell("pwd");
    options.working_dir = dir.path();
    auto output = run_captured(options);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->stdout_text, dir.path().string() + "\n");
}

TEST(Process, bare_name_is_found_on_the_childs_path) {
    testing::TempDir dir;
    testing::write_text(dir / "hello-tool", "#!/bin/sh\necho found me\n");
    std::filesystem::permissions(dir / "hello-tool", std::filesystem::perms::owner_all);
    ProcessOptions options;
    options.program = "hello-tool";
    options.environment = Environment::current();
    // The missing folder comes first to show that the search goes on past it.
    options.environment->set("PATH", "/nonexistent:" + dir.path().string());
    auto output = run_captured(options);
    ASSERT_TRUE(output) << output.error().text();
    EXPECT_EQ(output->stdout_text, "found me\n");
}

TEST(Process, missing_program_is_an_error_not_a_child) {
    ProcessOptions options;
    options.program = "tamsu-no-such-program";
    auto missing = spawn_process(options);
    ASSERT_FALSE(missing);
    // The failure to start is reported by spawn_process itself, so the caller never holds a child
    // that did not run.
    EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
    options.program = "/nonexistent/program";
    EXPECT_FALSE(spawn_process(options));
}

TEST(Process, standard_input_is_empty_unless_piped) {
    ProcessOptions options;
    options.program = "/bin/cat";
    // cat ends at once only because its input is already at its end; with an open input it would
    // go on reading.
    auto output = run_captured(options);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->stdout_text, "");

    options.stdin_mode = Stdio::Pipe;
    options.stdout_mode = Stdio::Pipe;
    auto child = spawn_process(options);
    ASSERT_TRUE(child);
    ASSERT_EQ(::write(child->stdin_pipe().get(), "ping", 4), 4);
    // Closing our end is what lets cat see the end of its input; without it the wait below would
    // not return.
    child->stdin_pipe().reset();
    char buffer[16] = {};
    ASSERT_EQ(::read(child->stdout_pipe().get(), buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "ping");
    EXPECT_TRUE(child->wait()->success());
}

TEST(Process, our_descriptors_do_not_leak_into_the_child) {
    int const leaky = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    // A lower number would be one of the standard streams, which the child has anyway, and the
    // test would prove nothing.
    ASSERT_GE(leaky, 3);
    auto output = run_captured(shell("ls /proc/$$/fd"));
    ::close(leaky);
    ASSERT_TRUE(output);
    EXPECT_EQ(output->stdout_text, "0\n1\n2\n");
}

TEST(Process, child_dies_of_a_broken_pipe_although_we_ignore_it) {
    // An ignored signal stays ignored across exec. Unless the child gets the default back, yes
    // would meet a write error instead of the signal and complain on its error stream.
    ignore_sigpipe_process_wide();
    auto output = run_captured(shell("yes | head -n 1"));
    ASSERT_TRUE(output);
    EXPECT_EQ(output->stdout_text, "y\n");
    EXPECT_EQ(output->stderr_text, "");
}

TEST(Process, killing_the_group_leaves_no_child_behind) {
    // The script prints the pid of the background sleep and then waits, so shell and sleep are
    // both alive when the group is killed.
    auto options = shell("sleep 300 & echo $!; wait");
    options.stdout_mode = Stdio::Pipe;
    auto child = spawn_process(options);
    ASSERT_TRUE(child);
    char buffer[32] = {};
    // One byte is held back so that the zeroed buffer still ends in a null for stoi.
    ASSERT_GT(::read(child->stdout_pipe().get(), buffer, sizeof buffer - 1), 0);
    pid_t const grandchild = std::stoi(buffer);

    child->kill_group();
    auto status = child->wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->signal, SIGKILL);
    // The sleep is the shell's child, not ours, so its end is looked up in /proc, where a zombie
    // counts as ended.
    EXPECT_TRUE(process_ends_within(grandchild, 5s));
}

TEST(Process, wait_for_gives_up_at_its_limit_and_destruction_reaps) {
    // Kept outside the block, because the pid is looked up after the ChildProcess has been
    // destroyed.
    pid_t pid = -1;
    {
        ProcessOptions options;
        options.program = "/bin/sleep";
        options.arguments = {"300"};
        auto child = spawn_process(options);
        ASSERT_TRUE(child);
        pid = child->pid();
        EXPECT_FALSE(child->wait_for(50ms));
        EXPECT_FALSE(child->has_exited());
    }
    // Reaped, so not even a zombie is left.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
}

// Started by a program whose starting thread has already ended; then that program is killed.
TEST(Process, children_end_with_the_killed_application_unless_asked_to_outlive_it) {
    struct Case {
        char const* lifetime;
        bool ends;
    };
    for (Case const& c : {Case{"ends-with-application", true}, Case{"outlives-application", false}}) {
        SCOPED_TRACE(c.lifetime);
        ProcessOptions options;
        options.program = PROCESS_PROBE;
        options.arguments = {c.lifetime};
        options.stdout_mode = Stdio::Pipe;
        ChildProcess probe = MUST(spawn_process(options));
        char buffer[32] = {};
        ASSERT_GT(::read(probe.stdout_pipe().get(), buffer, sizeof buffer - 1), 0);
        pid_t const child = std::stoi(buffer);
        // Linux ties a parent-death signal to the thread that started the child, not to the whole
        // process, so a child started from a short-lived thread could die too early.
        EXPECT_FALSE(process_ends_within(child, 300ms)) << "the end of the starting thread ends nothing";

        // The probe's child leads a group of its own, so this signal does not reach it; if it
        // ends, that is due to the probe's death.
        probe.signal_group(SIGKILL);
        (void)probe.wait();
        // Where the child should end, 5 seconds is the most it may take; where it should live on,
        // the full second has to pass without its end.
        EXPECT_EQ(process_ends_within(child, c.ends ? 5s : 1s), c.ends);
        ::kill(child, SIGKILL);
    }
}

TEST(Process, child_leads_its_own_process_group) {
    auto options = shell("sleep 300");
    auto child = spawn_process(options);
    ASSERT_TRUE(child);
    EXPECT_EQ(::getpgid(child->pid()), child->pid());
    // Were the group ours, a signal sent to the child's group would also hit the test program.
    EXPECT_NE(::getpgid(child->pid()), ::getpgrp());
}

} // namespace
} // namespace tamsu::platform
