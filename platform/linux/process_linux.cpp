#include "tamsu/platform/process.h"
#include "tamsu/platform/program_lookup.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

namespace tamsu::platform {

namespace {

ExitStatus status_from_wait(int raw) {
    ExitStatus status;
    if (WIFEXITED(raw))
        status.code = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw))
        status.signal = WTERMSIG(raw);
    return status;
}

// posix_spawn's file actions and attributes, and the child's pipe ends, which stay open in us
// until spawning is over (they are close-on-exec, so only the dup2'ed copies reach the child).
class SpawnPlan {
  public:
    SpawnPlan() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnPlan() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnPlan(SpawnPlan const&) = delete;
    SpawnPlan& operator=(SpawnPlan const&) = delete;

    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};
    std::vector<UniqueFd> child_ends;
};

Result<void> check(int rc) {
    if (rc != 0)
        return Error(os_error_text(rc));
    return {};
}

// Plans one of the child's standard descriptors; returns our end of the pipe when piped.
Result<UniqueFd> plan_stdio(SpawnPlan& plan, Stdio mode, int child_fd) {
    bool const child_reads = child_fd == STDIN_FILENO;
    switch (mode) {
    case Stdio::Inherit:
        return UniqueFd();
    case Stdio::Null:
        TRY(check(posix_spawn_file_actions_addopen(&plan.actions, child_fd, "/dev/null",
                                                   child_reads ? O_RDONLY : O_WRONLY, 0)));
        return UniqueFd();
    case Stdio::Pipe: {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return last_os_error();
        UniqueFd read_end(fds[0]);
        UniqueFd write_end(fds[1]);
        UniqueFd& child_end = child_reads ? read_end : write_end;
        TRY(check(posix_spawn_file_actions_adddup2(&plan.actions, child_end.get(), child_fd)));
        plan.child_ends.push_back(std::move(child_end));
        return std::move(child_reads ? write_end : read_end);
    }
    }
    return Error("unknown stdio mode");
}

Result<std::filesystem::path> resolve_program(ProcessOptions const& options) {
    if (options.program.string().find('/') != std::string::npos)
        return options.program;
    std::optional<std::string> path_value =
        options.environment ? options.environment->get("PATH") : Environment::current().get("PATH");
    if (auto found = find_on_path_in(options.program.string(), path_value.value_or("")))
        return *found;
    return Error(os_error_text(ENOENT));
}

std::vector<char*> null_terminated(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

Result<ChildProcess> spawn_process(ProcessOptions const& options) {
    std::filesystem::path const program = TRY(resolve_program(options));

    SpawnPlan plan;
    UniqueFd stdin_pipe = TRY(plan_stdio(plan, options.stdin_mode, STDIN_FILENO));
    UniqueFd stdout_pipe = TRY(plan_stdio(plan, options.stdout_mode, STDOUT_FILENO));
    UniqueFd stderr_pipe = TRY(plan_stdio(plan, options.stderr_mode, STDERR_FILENO));
    // Descriptors that a library opened without close-on-exec must not leak into children.
    TRY(check(posix_spawn_file_actions_addclosefrom_np(&plan.actions, STDERR_FILENO + 1)));
    if (options.working_dir)
        TRY(check(posix_spawn_file_actions_addchdir_np(&plan.actions, options.working_dir->c_str())));

    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t no_mask;
    sigemptyset(&no_mask);
    TRY(check(posix_spawnattr_setsigdefault(&plan.attributes, &defaults)));
    TRY(check(posix_spawnattr_setsigmask(&plan.attributes, &no_mask)));
    TRY(check(posix_spawnattr_setpgroup(&plan.attributes, 0)));
    TRY(check(posix_spawnattr_setflags(&plan.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                                             POSIX_SPAWN_SETSIGMASK)));

    std::vector<std::string> argv_texts{options.program.string()};
    argv_texts.insert(argv_texts.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> env_texts =
        options.environment ? options.environment->entries() : Environment::current().entries();
    std::vector<char*> argv = null_terminated(argv_texts);
    std::vector<char*> envp = null_terminated(env_texts);

    pid_t pid = -1;
    TRY(check(posix_spawn(&pid, program.c_str(), &plan.actions, &plan.attributes, argv.data(), envp.data())));
    return ChildProcess(pid, std::move(stdin_pipe), std::move(stdout_pipe), std::move(stderr_pipe));
}

ChildProcess::ChildProcess(pid_t pid, UniqueFd stdin_pipe, UniqueFd stdout_pipe, UniqueFd stderr_pipe)
    : m_pid(pid), m_stdin(std::move(stdin_pipe)), m_stdout(std::move(stdout_pipe)),
      m_stderr(std::move(stderr_pipe)) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_stdin(std::move(other.m_stdin)),
      m_stdout(std::move(other.m_stdout)), m_stderr(std::move(other.m_stderr)),
      m_status(std::exchange(other.m_status, std::nullopt)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        reap_on_destruction();
        m_pid = std::exchange(other.m_pid, -1);
        m_stdin = std::move(other.m_stdin);
        m_stdout = std::move(other.m_stdout);
        m_stderr = std::move(other.m_stderr);
        m_status = std::exchange(other.m_status, std::nullopt);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    reap_on_destruction();
}

void ChildProcess::reap_on_destruction() {
    if (m_pid <= 0 || m_status)
        return;
    kill_group();
    (void)wait();
}

Result<ExitStatus> ChildProcess::wait() {
    if (m_status)
        return *m_status;
    int raw = 0;
    while (::waitpid(m_pid, &raw, 0) < 0) {
        if (errno != EINTR)
            return last_os_error();
    }
    m_status = status_from_wait(raw);
    return *m_status;
}

std::optional<ExitStatus> ChildProcess::try_wait() {
    if (m_status)
        return m_status;
    int raw = 0;
    pid_t got;
    do {
        got = ::waitpid(m_pid, &raw, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == m_pid)
        m_status = status_from_wait(raw);
    return m_status;
}

std::optional<ExitStatus> ChildProcess::wait_for(std::chrono::milliseconds limit) {
    auto const deadline = std::chrono::steady_clock::now() + limit;
    auto pause = std::chrono::milliseconds(1);
    while (true) {
        if (auto status = try_wait())
            return status;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

void ChildProcess::signal_group(int signal) {
    if (m_pid > 0 && !m_status)
        ::kill(-m_pid, signal);
}

void ChildProcess::kill_group() {
    signal_group(SIGKILL);
}

Result<CapturedOutput> run_captured(ProcessOptions options,
                                    std::optional<std::chrono::milliseconds> time_limit) {
    if (options.stdin_mode == Stdio::Pipe)
        options.stdin_mode = Stdio::Null;
    options.stdout_mode = Stdio::Pipe;
    options.stderr_mode = Stdio::Pipe;
    ChildProcess child = TRY(spawn_process(options));
    auto const deadline =
        std::chrono::steady_clock::now() + time_limit.value_or(std::chrono::milliseconds(0));

    CapturedOutput output;
    pollfd fds[2] = {{child.stdout_pipe().get(), POLLIN, 0}, {child.stderr_pipe().get(), POLLIN, 0}};
    std::string* sinks[2] = {&output.stdout_text, &output.stderr_text};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        int wait_ms = -1;
        if (time_limit) {
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                child.kill_group();
                (void)child.wait();
                return Error("timed out after " + std::to_string(time_limit->count()) + " ms");
            }
            wait_ms = static_cast<int>(std::min<long long>(left.count(), 1'000'000));
        }
        if (::poll(fds, 2, wait_ms) < 0) {
            if (errno == EINTR)
                continue;
            return last_os_error();
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            ssize_t const got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    if (time_limit) {
        // Both pipes closed, but the child may still run (it closed them, or passed them on).
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        auto const status = child.wait_for(std::max(left, std::chrono::milliseconds(0)));
        if (!status) {
            child.kill_group();
            (void)child.wait();
            return Error("timed out after " + std::to_string(time_limit->count()) + " ms");
        }
        output.status = *status;
        return output;
    }
    output.status = TRY(child.wait());
    return output;
}

Result<void> spawn_detached(ProcessOptions const& options) {
    ChildProcess child = TRY(spawn_process(options));
    std::thread([child = std::move(child)]() mutable { (void)child.wait(); }).detach();
    return {};
}

std::vector<std::string> current_process_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(in, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

void ignore_sigpipe_process_wide() {
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace tamsu::platform
