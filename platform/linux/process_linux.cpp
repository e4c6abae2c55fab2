#include "own_children.h"
#include "tamsu/platform/process.h"
#include "tamsu/platform/process_tree.h"
#include "tamsu/platform/program_lookup.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <linux/close_range.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <span>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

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

// What the child does before it executes the program, prepared in full beforehand: the child
// shares our memory until then, with other threads' locks held as they were, so nothing in it
// allocates or takes a lock.
struct ChildPlan {
    char const* program = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    char const* working_dir = nullptr;
    // What becomes the child's standard input, output and error; -1 keeps ours. Always 3 or
    // above, so that putting one in place never overwrites another.
    std::array<int, 3> stdio = {-1, -1, -1};
    bool ends_with_parent = false;
    mode_t withheld_mode_bits = 0;
    // With a controlling terminal (the stdio descriptor), or none: a program we leave running.
    bool own_session = false;
    bool controls_terminal = false;
    // The last descriptor to close when the kernel cannot close a range at once.
    int highest_fd = 1023;
};

// The child's functions run on a stack of its own in our memory until it executes the program
// (see `fork_child`), where the address sanitizer's record of the thread's stack does not hold.
[[noreturn, gnu::no_sanitize_address]] void report_and_exit(int report_fd, int error) {
    (void)!::write(report_fd, &error, sizeof error);
    ::_exit(127);
}

// Runs in the child: takes the plan's settings and executes the program. An errno that stops it
// is written to `report_fd` (close-on-exec, so a successful exec closes it with nothing written).
[[noreturn, gnu::no_sanitize_address]] void become_child(ChildPlan const& plan, pid_t parent, int report_fd) {
    if (plan.ends_with_parent) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before the request was made; then nobody would end us.
        if (::getppid() != parent)
            ::_exit(127);
    }
    if (plan.own_session) {
        // A session leader leads its own process group too; the terminal becomes its controller.
        if (::setsid() < 0 || (plan.controls_terminal && ::ioctl(plan.stdio[0], TIOCSCTTY, 0) != 0))
            report_and_exit(report_fd, errno);
    } else {
        ::setpgid(0, 0);
    }

    // Our handlers must not run in the child before the exec resets them; a closed pipe ends it
    // as usual, though we ignore that signal.
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction current {};
        if (::sigaction(number, nullptr, &current) != 0)
            continue;
        if (number == SIGPIPE || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)) {
            struct sigaction defaults {};
            defaults.sa_handler = SIG_DFL;
            ::sigaction(number, &defaults, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    for (int target = 0; target < 3; ++target) {
        if (plan.stdio[target] >= 0 && ::dup2(plan.stdio[target], target) < 0)
            report_and_exit(report_fd, errno);
    }
    // Descriptors that a library opened without close-on-exec must not leak into children.
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd <= plan.highest_fd; ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (plan.working_dir != nullptr && ::chdir(plan.working_dir) != 0)
        report_and_exit(report_fd, errno);
    if (plan.withheld_mode_bits != 0)
        ::umask(::umask(0) | plan.withheld_mode_bits);
    ::execve(plan.program, plan.argv, plan.envp);
    report_and_exit(report_fd, errno);
}

struct ChildStart {
    ChildPlan const* plan;
    pid_t parent;
    int report_fd;
};

[[gnu::no_sanitize_address]] int start_child(void* start) {
    auto const& what = *static_cast<ChildStart const*>(start);
    become_child(*what.plan, what.parent, what.report_fd);
}

// The child shares our memory and we wait until it has executed the program or failed to, as the
// system's own spawn does: a fork would copy the page tables of all our memory first, which costs
// tens of milliseconds per child once the application holds a few hundred megabytes. Only the
// spawning thread starts children, so `stack` is free whenever a start begins.
Result<pid_t> fork_child(ChildPlan const& plan, std::span<std::byte> stack) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return last_os_error();
    UniqueFd report_read(report[0]);
    UniqueFd report_write(report[1]);
    pid_t const parent = ::getpid();
    pid_t pid;
    {
        OwnChildren& children = own_children();
        std::lock_guard const guard(children.lock);
        ChildStart start{&plan, parent, report_write.get()};
        pid = ::clone(start_child, stack.data() + stack.size(), CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
        if (pid < 0)
            return last_os_error();
        children.waited_for.insert(pid);
    }
    report_write.reset();

    int child_error = 0;
    ssize_t got;
    do {
        got = ::read(report_read.get(), &child_error, sizeof child_error);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof child_error))
        return pid;
    int ignored;
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    forget_own_child(pid);
    return Error(os_error_text(child_error));
}

// The one thread that forks every child. The kernel ends a child that asked to end with its
// parent when the forking *thread* ends, so that thread must live as long as the process.
class Spawner {
  public:
    static Spawner& instance() {
        // Never destroyed: a child may still be started while static objects are torn down.
        static Spawner* const spawner = new Spawner();
        return *spawner;
    }

    Result<pid_t> fork(ChildPlan const& plan) {
        std::packaged_task<Result<pid_t>()> job([this, &plan] { return fork_child(plan, m_child_stack); });
        std::future<Result<pid_t>> forked = job.get_future();
        {
            std::lock_guard const guard(m_lock);
            m_jobs.push_back(std::move(job));
        }
        m_ready.notify_one();
        return forked.get();
    }

  private:
    Spawner() {
        std::thread([this] { serve(); }).detach();
    }

    void serve() {
        // Signals for the process go to other threads, and a child starts with all blocked
        // until it has put its handlers back to the defaults.
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
        while (true) {
            std::packaged_task<Result<pid_t>()> job;
            {
                std::unique_lock lock(m_lock);
                m_ready.wait(lock, [this] { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<std::packaged_task<Result<pid_t>()>> m_jobs;
    // What a child runs on until it executes its program: a few calls, no allocation.
    alignas(64) std::array<std::byte, 64 * 1024> m_child_stack{};
};

// A descriptor numbered 3 or above, so that it survives putting the others in place.
Result<UniqueFd> above_standard_streams(UniqueFd fd) {
    if (fd.get() > STDERR_FILENO)
        return fd;
    UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    if (!moved)
        return last_os_error();
    return moved;
}

// One of the child's standard streams: the descriptor the child gets, and ours when piped.
struct StdioEnds {
    UniqueFd child_end;
    UniqueFd our_end;
};

Result<StdioEnds> plan_stdio(Stdio mode, int child_fd) {
    bool const child_reads = child_fd == STDIN_FILENO;
    StdioEnds ends;
    switch (mode) {
    case Stdio::Inherit:
        return ends;
    case Stdio::Null: {
        UniqueFd null(::open("/dev/null", (child_reads ? O_RDONLY : O_WRONLY) | O_CLOEXEC));
        if (!null)
            return last_os_error();
        ends.child_end = TRY(above_standard_streams(std::move(null)));
        return ends;
    }
    case Stdio::Pipe: {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return last_os_error();
        UniqueFd read_end(fds[0]);
        UniqueFd write_end(fds[1]);
        ends.child_end = TRY(above_standard_streams(std::move(child_reads ? read_end : write_end)));
        ends.our_end = std::move(child_reads ? write_end : read_end);
        return ends;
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

    StdioEnds in = TRY(plan_stdio(options.stdin_mode, STDIN_FILENO));
    StdioEnds out = TRY(plan_stdio(options.stdout_mode, STDOUT_FILENO));
    StdioEnds err = TRY(plan_stdio(options.stderr_mode, STDERR_FILENO));

    std::vector<std::string> argv_texts{options.program.string()};
    argv_texts.insert(argv_texts.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> env_texts =
        options.environment ? options.environment->entries() : Environment::current().entries();
    std::vector<char*> argv = null_terminated(argv_texts);
    std::vector<char*> envp = null_terminated(env_texts);

    ChildPlan plan;
    plan.program = program.c_str();
    plan.argv = argv.data();
    plan.envp = envp.data();
    plan.working_dir = options.working_dir ? options.working_dir->c_str() : nullptr;
    plan.stdio = {in.child_end.get(), out.child_end.get(), err.child_end.get()};
    UniqueFd terminal_side;
    if (options.terminal) {
        // Above the standard streams, so that putting it in place overwrites nothing.
        int const copy = ::fcntl(*options.terminal, F_DUPFD_CLOEXEC, 3);
        if (copy < 0)
            return last_os_error();
        terminal_side.reset(copy);
        plan.stdio = {copy, copy, copy};
        plan.own_session = true;
        plan.controls_terminal = true;
    }
    plan.ends_with_parent = options.lifetime == ChildLifetime::EndsWithApplication;
    plan.withheld_mode_bits = options.withheld_mode_bits;
    // A session of its own tells what it starts apart from what must end with us.
    if (!plan.ends_with_parent)
        plan.own_session = true;
    if (long const limit = ::sysconf(_SC_OPEN_MAX); limit > 0)
        plan.highest_fd = static_cast<int>(std::min(limit, 65536L)) - 1;

    pid_t pid;
    try {
        pid = TRY(Spawner::instance().fork(plan));
    } catch (std::system_error const& error) {
        return Error(std::string("cannot start the thread that starts programs: ") + error.what());
    }
    if (!plan.ends_with_parent)
        spare_at_exit(pid);
    return ChildProcess(pid, std::move(in.our_end), std::move(out.our_end), std::move(err.our_end));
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
    forget_own_child(m_pid);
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
    if (got == m_pid) {
        m_status = status_from_wait(raw);
        forget_own_child(m_pid);
    }
    return m_status;
}

std::optional<ExitStatus> ChildProcess::wait_for(std::chrono::milliseconds limit) {
    auto const deadline = std::chrono::steady_clock::now() + limit;
    // Readable once the child has ended, so that its end is seen at once rather than at the next
    // look; without it (an old kernel), it is looked for at growing pauses.
    UniqueFd const ended(m_pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0)) : -1);
    auto pause = std::chrono::milliseconds(1);
    while (true) {
        if (auto status = try_wait())
            return status;
        auto const now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return std::nullopt;
        if (ended) {
            pollfd watch{ended.get(), POLLIN, 0};
            auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
            ::poll(&watch, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
            continue;
        }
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

OutputEnd read_output_until_closed(ChildProcess& child, std::chrono::milliseconds stall_limit,
                                   std::function<void(std::string_view)> const& take,
                                   std::function<void(int)> const& read_failed) {
    auto deadline = std::chrono::steady_clock::now() + stall_limit;
    auto const wait_ms = [&] { return poll_wait_until(deadline); };
    auto const take_piece = [&](int, std::string_view piece) {
        deadline = std::chrono::steady_clock::now() + stall_limit;
        take(piece);
    };
    return read_pipes_until_closed(child.stdout_pipe().get(), child.stderr_pipe().get(), wait_ms, take_piece,
                                   read_failed);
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
    std::string* sinks[2] = {&output.stdout_text, &output.stderr_text};
    auto const wait_ms = [&]() -> std::optional<int> { return time_limit ? poll_wait_until(deadline) : -1; };
    auto const take = [&](int pipe, std::string_view piece) {
        std::size_t keep = piece.size();
        if (options.capture_limit)
            keep = std::min(keep,
                            *options.capture_limit - std::min(*options.capture_limit, sinks[pipe]->size()));
        sinks[pipe]->append(piece.data(), keep);
    };
    OutputEnd const end = read_pipes_until_closed(child.stdout_pipe().get(), child.stderr_pipe().get(),
                                                  wait_ms, take, [](int) {});
    if (end == OutputEnd::Failed)
        return last_os_error();
    if (end == OutputEnd::Stalled) {
        child.kill_group();
        (void)child.wait();
        return Error("timed out after " + std::to_string(time_limit->count()) + " ms");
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

std::optional<std::filesystem::path> current_executable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return path;
}

Error replace_process(std::filesystem::path const& program, std::vector<std::string> const& arguments) {
    std::vector<char*> argv;
    for (auto const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    return Error("cannot start " + program.string() + ": " + std::strerror(errno));
}

void ignore_sigpipe_process_wide() {
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace tamsu::platform
