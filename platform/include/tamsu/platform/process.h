#pragma once

#include "core/support/result.h"
#include "core/support/unique_fd.h"
#include "tamsu/platform/environment.h"
#include "tamsu/platform/pipe_reading.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tamsu::platform {

enum class Stdio { Null, Pipe, Inherit };

// Whether the system ends a child when this process ends, however it ends (a crash or a kill
// included). Only what the user asked to keep (a program a file was opened with, a clean-up
// command started at exit) outlives us.
enum class ChildLifetime { EndsWithApplication, OutlivesApplication };

struct ProcessOptions {
    // A path, or a bare name looked up on the PATH of `environment` (or of this process).
    std::filesystem::path program;
    std::vector<std::string> arguments;
    // None: the child inherits this process's environment.
    std::optional<Environment> environment;
    std::optional<std::filesystem::path> working_dir;
    Stdio stdin_mode = Stdio::Null;
    Stdio stdout_mode = Stdio::Null;
    Stdio stderr_mode = Stdio::Null;
    ChildLifetime lifetime = ChildLifetime::EndsWithApplication;
    // Permission bits that the child's umask withholds besides those of ours, for a child that
    // makes files in the user's folders: what it makes stays the user's whatever umask we got.
    mode_t withheld_mode_bits = 0;
    // The child side of a pseudo-terminal: it becomes the child's standard streams and its
    // controlling terminal, in a session of its own (the stdio modes are then ignored).
    std::optional<int> terminal;
    // For `run_captured`: at most this many bytes of each captured stream are kept; the rest is
    // read and dropped, so that a child that prints without end neither blocks nor fills memory.
    std::optional<std::size_t> capture_limit;
};

struct ExitStatus {
    std::optional<int> code;   // set when the child exited
    std::optional<int> signal; // set when a signal ended it

    bool success() const { return code == 0; }
};

// A started child process, leader of its own process group. Destroying a child that was not
// waited for kills its group and reaps it, so no child outlives its owner unnoticed.
class ChildProcess {
  public:
    ChildProcess(pid_t pid, UniqueFd stdin_pipe, UniqueFd stdout_pipe, UniqueFd stderr_pipe);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;
    ~ChildProcess();

    pid_t pid() const { return m_pid; }

    // Our ends of the pipes asked for; empty when not piped or already closed.
    UniqueFd& stdin_pipe() { return m_stdin; }
    UniqueFd& stdout_pipe() { return m_stdout; }
    UniqueFd& stderr_pipe() { return m_stderr; }

    // Blocks until the child ends and reaps it.
    Result<ExitStatus> wait();
    // Reaps the child when it has ended; none while it runs.
    std::optional<ExitStatus> try_wait();
    // Waits at most `limit`; none when the child still runs then.
    std::optional<ExitStatus> wait_for(std::chrono::milliseconds limit);

    // Sends `signal` to the child's whole process group; a group that is gone is no error.
    void signal_group(int signal);
    void kill_group();

    bool has_exited() const { return m_status.has_value(); }

  private:
    void reap_on_destruction();

    pid_t m_pid = -1;
    UniqueFd m_stdin;
    UniqueFd m_stdout;
    UniqueFd m_stderr;
    std::optional<ExitStatus> m_status;
};

// Every child is started by one long-lived thread: the kernel ends a child that should end with
// us when the thread that started it ends, not only when the process does.
Result<ChildProcess> spawn_process(ProcessOptions const& options);

struct CapturedOutput {
    ExitStatus status;
    std::string stdout_text;
    std::string stderr_text;
};

// Runs a program to its end with standard output and error captured in full (the options'
// stdout and stderr modes are overridden); standard input as the options say, Null by default.
// With a time limit, a child still running past it has its group killed and the run fails.
Result<CapturedOutput> run_captured(ProcessOptions options,
                                    std::optional<std::chrono::milliseconds> time_limit = std::nullopt);

// Hands every chunk of the child's standard output and error (both piped) to `take` until both
// close. Stops with Stalled when no chunk comes within `stall_limit`, counted afresh after each
// chunk. A pipe that cannot be read is given up, with its errno handed to `read_failed`; Failed
// means waiting on the pipes itself failed (errno set).
OutputEnd read_output_until_closed(ChildProcess& child, std::chrono::milliseconds stall_limit,
                                   std::function<void(std::string_view)> const& take,
                                   std::function<void(int)> const& read_failed);

// Starts a program that we do not wait for; a thread of its own reaps it when it ends.
Result<void> spawn_detached(ProcessOptions const& options);

// This process's command line, the program path first, as the system gave it.
std::vector<std::string> current_process_arguments();

// The file this process was started from, links resolved; none when the system cannot say.
std::optional<std::filesystem::path> current_executable();

// Replaces this process with `program` run with `arguments` (the program path first), keeping
// the process id and the environment; returns only when that fails. Descriptors opened without
// close-on-exec pass to the new program.
Error replace_process(std::filesystem::path const& program, std::vector<std::string> const& arguments);

// Children must see a closed pipe as an error, not a signal that kills us: call once at start.
void ignore_sigpipe_process_wide();

} // namespace tamsu::platform
