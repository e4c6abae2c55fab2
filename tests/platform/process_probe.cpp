// A program that starts children the way the application does, for tests that end it:
//   process_probe ends-with-application|outlives-application
// Starts "/bin/sleep 300" from a thread that ends at once, prints the child's pid, and waits to
// be killed.
//   process_probe supervised|supervised-by-copy|sweeps
// Adopts orphans and starts a shell that leaves grandchildren behind (one in a session of its
// own, one that left the shell), prints the shell's pid; "supervised" has the descendant
// supervisor watch and waits to be killed, "supervised-by-copy" the same with the supervisor's
// program missing; "sweeps" ends its descendants itself once its input closes, then says "swept".
//   process_probe with-network-process <program> <release> <written>
// Has the descendant supervisor watch, starts "/bin/sleep 304" and <program> (the webview's
// network process stand-in, given <release> <written>) with its input a pipe from here, prints
// both pids; once its own input closes it ends its descendants itself, as the application's exit
// does, and exits.
#include "tamsu/platform/process.h"
#include "tamsu/platform/process_tree.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

int leave_grandchildren(bool supervised, std::filesystem::path const& supervisor_program) {
    if (supervised)
        tamsu::platform::start_descendant_supervisor(supervisor_program);
    tamsu::platform::adopt_orphaned_descendants();
    tamsu::platform::ProcessOptions options;
    options.program = "/bin/sh";
    options.arguments = {"-c", "setsid -f sleep 301; (sleep 302 &); exec sleep 303"};
    auto child = tamsu::platform::spawn_process(options);
    if (!child)
        return 1;
    std::printf("%d\n", child->pid());
    std::fflush(stdout);
    if (supervised) {
        std::this_thread::sleep_for(std::chrono::minutes(5));
        return 0;
    }
    char ignored;
    while (::read(STDIN_FILENO, &ignored, 1) > 0) {
    }
    tamsu::platform::end_own_descendants(tamsu::platform::spared_at_exit());
    std::printf("swept\n");
    std::fflush(stdout);
    ::_exit(0);
}

int leave_network_process(char** arguments) {
    tamsu::platform::start_descendant_supervisor(DESCENDANT_SUPERVISOR_PROGRAM);
    tamsu::platform::adopt_orphaned_descendants();
    tamsu::platform::ProcessOptions sleep;
    sleep.program = "/bin/sleep";
    sleep.arguments = {"304"};
    auto sleeping = tamsu::platform::spawn_process(sleep);
    // Started as the webview starts its helpers, not through our own spawning, which would have
    // the system end it with us; its input's other end stays open here until this process ends.
    int link[2];
    if (!sleeping || ::pipe2(link, O_CLOEXEC) != 0)
        return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, link[0], STDIN_FILENO);
    char* const helper[] = {arguments[0], arguments[1], arguments[2], nullptr};
    pid_t network = 0;
    if (::posix_spawn(&network, arguments[0], &actions, nullptr, helper, environ) != 0)
        return 1;
    ::close(link[0]);
    std::printf("%d %d\n", sleeping->pid(), network);
    std::fflush(stdout);
    char ignored;
    while (::read(STDIN_FILENO, &ignored, 1) > 0) {
    }
    tamsu::platform::end_own_descendants(tamsu::platform::spared_at_exit());
    ::_exit(0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    std::string_view const mode = argv[1];
    if (mode == "with-network-process")
        return argc == 5 ? leave_network_process(argv + 2) : 2;
    if (mode == "supervised" || mode == "supervised-by-copy" || mode == "sweeps")
        return leave_grandchildren(mode != "sweeps",
                                   mode == "supervised" ? DESCENDANT_SUPERVISOR_PROGRAM : "/nonexistent");
    using tamsu::platform::ChildLifetime;
    tamsu::platform::ProcessOptions options;
    options.program = "/bin/sleep";
    options.arguments = {"300"};
    options.lifetime = mode == "outlives-application" ? ChildLifetime::OutlivesApplication
                                                      : ChildLifetime::EndsWithApplication;
    // Kept unwaited: only the system can end it when we are killed.
    static std::optional<tamsu::platform::ChildProcess> child;
    std::thread([&] {
        if (auto started = tamsu::platform::spawn_process(options))
            child = std::move(*started);
    }).join();
    if (!child)
        return 1;
    std::printf("%d\n", child->pid());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::minutes(5));
}
