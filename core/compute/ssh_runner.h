#pragma once

#include "core/support/result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// One finished ssh run; both streams decoded as UTF-8 with U+FFFD for invalid bytes.
struct SshOutput {
    std::string stdout_text;
    std::string stderr_text;
    // The client's exit code (the remote command's, or 255 when ssh itself failed); -1 when it
    // ended without one.
    int code = -1;
};

// The ssh client: the program found on PATH by default. Tests add options of their own (a
// configuration file) before the runner's arguments.
struct SshClient {
    std::filesystem::path program = "ssh";
    std::vector<std::string> leading_arguments;
};

// The arguments of a run: batch mode, a strict host-key check and an 8-second connect timeout,
// then "--", so that neither the host nor the command can be read as an option.
std::vector<std::string> ssh_arguments(std::string_view host, std::string_view remote_command);

// Runs one command line in the remote account's shell. Refuses an invalid host with "invalid
// host" before anything starts; "ssh failed to run: {cause}" when the client cannot be started
// or outlives its time limit. A non-zero exit code is the caller's to judge. What the machine
// prints is kept up to a bound.
Result<SshOutput> run_ssh_command(std::string_view host, std::string_view remote_command,
                                  SshClient const& client = {});

// Whether an ssh failure is the machine asking for a password or a one-time code (a host key
// that was not accepted is not).
bool classify_ssh_failure(std::string_view stderr_text);

// The last line of the standard error that holds more than white space, trimmed and cut to a
// bounded length; `fallback` when there is none.
std::string last_stderr_line(std::string_view stderr_text, std::string_view fallback);

} // namespace tamsu
