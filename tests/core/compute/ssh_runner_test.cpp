/*
 * Checks the whole path of a remote command: the ssh argument list, the refusal of bad hosts, the
 * start of the client, and the reading of its exit code and stderr. The first tests need no
 * server; those on the fixture run the system's ssh client against a loopback server. A Result
 * with an error means that ssh was not run, while a failure of ssh or of the remote command comes
 * back as a value with its code.
 */
#include "core/compute/ssh_runner.h"
#include "tests/support/loopback_sshd.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// BatchMode keeps ssh from waiting at a prompt nobody would answer, and the strict key check makes
// it refuse an unknown host. The command stays one argument, with its quotes and dollar sign
// untouched.
TEST(SshRunner, the_arguments_end_options_before_host_and_command) {
    EXPECT_THAT(ssh_arguments("alice@login", "echo '$HOME' | wc \"x\""),
                ElementsAre("-o", "BatchMode=yes", "-o", "ConnectTimeout=8", "-o",
                            "StrictHostKeyChecking=yes", "--", "alice@login", "echo '$HOME' | wc \"x\""));
}

TEST(SshRunner, a_host_that_could_be_an_option_is_refused_before_ssh_runs) {
    testing::TempDir dir;
    // Were ssh started, this program would leave its mark.
    testing::write_text(dir / "ssh", "#!/bin/sh\ntouch '" + (dir / "ran").string() + "'\n");
    // Without the execute permission the script could not run at all, and the missing mark would
    // prove nothing.
    std::filesystem::permissions(dir / "ssh", std::filesystem::perms::owner_all);
    // The last two hold nothing but characters a host may hold: only the leading dash gives them away.
    for (char const* host : {"-oProxyCommand=touch /tmp/x", "-oProxyJump", "alice@-v"}) {
        auto const refused = run_ssh_command(host, "true", SshClient{dir / "ssh", {}});
        ASSERT_FALSE(refused) << host;
        EXPECT_EQ(refused.error().text(), "invalid host") << host;
        EXPECT_FALSE(std::filesystem::exists(dir / "ran")) << host;
    }
}

// "login" passes the host check, so the error has to come from starting the program. The reason
// after the prefix is left open.
TEST(SshRunner, a_missing_client_is_reported_as_such) {
    auto const missing = run_ssh_command("login", "true", SshClient{"/nonexistent/ssh", {}});
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error().text(), ::testing::StartsWith("ssh failed to run: "));
}

// Matching ignores case. A failed host key check outweighs a "Permission denied" line in the same
// text, because signing in would not cure it.
TEST(SshRunner, sign_in_failures_are_told_from_others) {
    struct Case {
        char const* stderr_text;
        bool needs_sign_in;
    };
    Case const cases[] = {
        {"alice@login: Permission denied (publickey,password).\n", true},
        {"ALICE@LOGIN: PERMISSION DENIED (PUBLICKEY).\n", true},
        {"ssh: BatchMode is set, cannot ask\n", true},
        {"Received disconnect: Too many authentication failures\n", false},
        {"Host key verification failed.\nalice@login: Permission denied (publickey).\n", false},
        {"ssh: connect to host login port 22: Connection refused\n", false},
    };
    for (Case const& each : cases)
        EXPECT_EQ(classify_ssh_failure(each.stderr_text), each.needs_sign_in) << each.stderr_text;
}

// Trailing blank lines and carriage returns are skipped or trimmed before the line is chosen, and
// a long line is cut to its first 1000 characters.
TEST(SshRunner, the_error_is_the_last_line_with_text_else_the_fallback) {
    struct Case {
        std::string stderr_text;
        std::string error;
    };
    Case const cases[] = {
        {"Warning: Permanently added 'x'\r\nssh: connect to host x port 22: Connection timed out\r\n",
         "ssh: connect to host x port 22: Connection timed out"},
        {"", "squeue failed"},
        {"squeue: command not found\n\n  \n", "squeue: command not found"},
        {" \n\t\n", "squeue failed"},
        {std::string(5000, 'x'), std::string(1000, 'x')},
    };
    for (Case const& each : cases)
        EXPECT_EQ(last_stderr_line(each.stderr_text, "squeue failed"), each.error) << each.stderr_text;
}

class SshRunnerOnLoopback : public ::testing::Test {
  protected:
    testing::LoopbackSshd m_server;
    // With -F, ssh reads the given config in place of the user's own, so the outcome does not
    // depend on the machine's ssh setup.
    SshClient client() const { return SshClient{"/usr/bin/ssh", {"-F", m_server.client_config().string()}}; }
};

// printf repeats its format for each of the four arguments, which puts a bar after each one and
// shows where they were split. Exit code 3 is still a successful Result, with both streams kept
// apart.
TEST_F(SshRunnerOnLoopback, the_command_reaches_the_remote_shell_unchanged) {
    auto const output = run_ssh_command(
        "127.0.0.1", "printf '%s|' 'a b' \"c'd\" '$HOME' 'x|y'; echo oops >&2; exit 3", client());
    ASSERT_TRUE(output) << output.error().text();
    EXPECT_EQ(output->stdout_text, "a b|c'd|$HOME|x|y|");
    EXPECT_EQ(output->stderr_text, "oops\n");
    EXPECT_EQ(output->code, 3);
}

// ssh uses 255 for its own failures, so the code alone cannot tell the two hosts apart; stderr has
// to. An unknown host key is no sign-in matter, a rejected key is.
TEST_F(SshRunnerOnLoopback, failures_of_ssh_itself_end_with_255) {
    auto const stranger = run_ssh_command("stranger", "true", client());
    ASSERT_TRUE(stranger);
    EXPECT_EQ(stranger->code, 255);
    EXPECT_THAT(stranger->stderr_text, HasSubstr("Host key verification failed"));
    EXPECT_FALSE(classify_ssh_failure(stranger->stderr_text));

    auto const refused = run_ssh_command("nokey", "true", client());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, 255);
    EXPECT_TRUE(classify_ssh_failure(refused->stderr_text)) << refused->stderr_text;
}

// Of 20,000,000 bytes, 8 MiB (8,388,608) are kept. Code 0 shows that the surplus is still read and
// thrown away, so that head can finish instead of failing on a closed pipe.
TEST_F(SshRunnerOnLoopback, endless_output_is_kept_to_a_bound) {
    auto const output = run_ssh_command("127.0.0.1", "head -c 20000000 /dev/zero", client());
    ASSERT_TRUE(output) << output.error().text();
    EXPECT_EQ(output->code, 0);
    EXPECT_EQ(output->stdout_text.size(), 8u * 1024 * 1024);
}

} // namespace
} // namespace tamsu
