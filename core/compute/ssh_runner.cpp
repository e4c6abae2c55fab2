/*
 * Runs one command on a remote machine through the ssh client and helps to explain a failure. A
 * run checks the host, puts the arguments together, starts the client under a time limit and a
 * capture limit, and returns both streams with the exit code. It does not judge that code: a
 * caller that sees a failure can pass the error text to the two readers at the end, one to
 * recognise a demand to sign in, the other to pick a line to show.
 */
#include "core/compute/ssh_runner.h"

#include "core/compute/ssh_hosts.h"
#include "core/support/ascii_text.h"
#include "core/support/log_lines.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"
#include "tamsu/platform/process.h"

#include <array>
#include <chrono>

namespace tamsu {

namespace {

// A remote command that never ends must not hold its task for ever.
constexpr std::chrono::minutes ssh_time_limit{10};
// Enough for the job list of a busy cluster; a machine cannot make us keep more.
constexpr std::size_t ssh_capture_limit = 8 * 1024 * 1024;
// An error line is shown to the user as it is; a line longer than this is cut.
constexpr std::size_t error_line_limit = 1000;

} // namespace

std::vector<std::string> ssh_arguments(std::string_view host, std::string_view remote_command) {
    return {"-o",
            "BatchMode=yes",
            "-o",
            "ConnectTimeout=8",
            "-o",
            "StrictHostKeyChecking=yes",
            "--",
            std::string(host),
            std::string(remote_command)};
}

Result<SshOutput> run_ssh_command(std::string_view host, std::string_view remote_command,
                                  SshClient const& client) {
    if (!is_valid_ssh_host(host))
        return Error("invalid host");
    platform::ProcessOptions options;
    options.program = client.program;
    // These go first because the runner's own arguments contain "--", after which ssh would no
    // longer read them as options.
    options.arguments = client.leading_arguments;
    for (std::string& argument : ssh_arguments(host, remote_command))
        options.arguments.push_back(std::move(argument));
    options.capture_limit = ssh_capture_limit;
    auto captured = platform::run_captured(std::move(options), ssh_time_limit);
    if (!captured)
        return Error("ssh failed to run: " + captured.error().text());
    return SshOutput{decode_utf8_lossy(captured->stdout_text), decode_utf8_lossy(captured->stderr_text),
                     captured->status.code.value_or(-1)};
}

bool classify_ssh_failure(std::string_view stderr_text) {
    // Tested before the phrases below, so that a text holding both counts as a host key failure
    // and not as a demand to sign in.
    if (stderr_text.find("Host key verification failed") != std::string_view::npos)
        return false;
    std::string const lowered = to_ascii_lower(stderr_text);
    // Written in lower case because they are searched for in the lowered text: "Permission denied
    // (publickey)." matches the first one.
    constexpr std::array<std::string_view, 6> sign_in_phrases = {
        "permission denied",     "no supported authentication methods",
        "authentication failed", "batchmode",
        "keyboard-interactive",  "password authentication",
    };
    for (std::string_view phrase : sign_in_phrases)
        if (lowered.find(phrase) != std::string::npos)
            return true;
    return false;
}

std::string last_stderr_line(std::string_view stderr_text, std::string_view fallback) {
    std::string const text = decode_utf8_lossy(stderr_text);
    auto const lines = log_lines(text);
    // Read from the end, so that blank lines after the message are passed over.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        std::string_view const trimmed = trim_white_space(*line);
        if (!trimmed.empty())
            return std::string(cut_at_char_boundary(trimmed, error_line_limit));
    }
    return std::string(fallback);
}

} // namespace tamsu
