#include "tamsu/platform/process.h"
#include "tamsu/platform/process_tree.h"
#include "tests/support/desktop_process.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tamsu::platform {
namespace {

using namespace std::chrono_literals;

std::vector<pid_t> pids_of(std::vector<ProcessFacts> const& found) {
    std::vector<pid_t> pids;
    for (auto const& facts : found)
        pids.push_back(facts.pid);
    std::ranges::sort(pids);
    return pids;
}

TEST(ProcessTree, descendants_leave_out_spared_subtrees_and_their_sessions) {
    // 10 leads; 11 and 12 are its children; 13 is 11's; 20 was spared, 21 is its child; 30 left
    // 20's subtree but kept its session; 40 is no relative.
    std::vector<ProcessFacts> const table = {
        {10, 1, 10, 1, false},  {11, 10, 10, 2, false}, {12, 10, 12, 3, false}, {13, 11, 10, 4, false},
        {20, 10, 20, 5, false}, {21, 20, 20, 6, false}, {30, 10, 20, 7, false}, {40, 1, 40, 8, false},
    };
    struct Case {
        std::set<pid_t> spared;
        std::vector<pid_t> found;
    };
    for (Case const& c :
         {Case{{}, {11, 12, 13, 20, 21, 30}}, Case{{20}, {11, 12, 13}}, Case{{11}, {12, 20, 21, 30}}}) {
        EXPECT_EQ(pids_of(descendants_of(table, 10, c.spared)), c.found);
    }
}

// How long ago, in seconds, a process started.
double age_of(ProcessFacts const& facts) {
    std::ifstream uptime("/proc/uptime");
    double seconds = 0;
    uptime >> seconds;
    return seconds - static_cast<double>(facts.start_ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

bool running(ProcessFacts const& facts) {
    auto const table = running_processes();
    return std::ranges::any_of(table, [&](ProcessFacts const& now) {
        return now.pid == facts.pid && now.start_ticks == facts.start_ticks && !now.zombie;
    });
}

// The sleeps the probe's shell left: one in the shell itself, one in a session of its own and one
// that left the shell, which only a process that adopts orphans still finds below the probe.
std::vector<ProcessFacts> sleeps_below(pid_t probe) {
    std::vector<ProcessFacts> sleeps;
    for (auto const& facts : descendants_of(running_processes(), probe, {})) {
        std::ifstream command("/proc/" + std::to_string(facts.pid) + "/cmdline");
        std::string line;
        std::getline(command, line);
        if (line.starts_with("sleep") && !facts.zombie)
            sleeps.push_back(facts);
    }
    return sleeps;
}

// What `fd` says up to and with `marker`, or up to its end.
std::string read_until(int fd, std::string_view marker) {
    std::string said;
    char chunk[64];
    ssize_t got;
    while (said.find(marker) == std::string::npos && (got = ::read(fd, chunk, sizeof chunk)) > 0)
        said.append(chunk, static_cast<std::size_t>(got));
    return said;
}

// The program that the descendant supervisor below `probe` runs; empty when none is there.
std::filesystem::path supervisor_program_below(pid_t probe) {
    for (auto const& facts : descendants_of(running_processes(), probe, {})) {
        std::string const folder = "/proc/" + std::to_string(facts.pid);
        std::ifstream command(folder + "/comm");
        std::string name;
        std::getline(command, name);
        std::error_code error;
        if (name == descendant_supervisor_name)
            return std::filesystem::read_symlink(folder + "/exe", error);
    }
    return {};
}

TEST(ProcessTree, nothing_the_application_started_outlives_it_however_it_ends) {
    for (std::string const mode : {"sweeps", "supervised", "supervised-by-copy"}) {
        SCOPED_TRACE(mode);
        ProcessOptions options;
        options.program = PROCESS_PROBE;
        options.arguments = {mode};
        options.stdin_mode = Stdio::Pipe;
        options.stdout_mode = Stdio::Pipe;
        ChildProcess probe = MUST(spawn_process(options));
        std::vector<ProcessFacts> sleeps;
        for (int i = 0; i < 1000 && sleeps.size() < 3; ++i) {
            std::this_thread::sleep_for(10ms);
            sleeps = sleeps_below(probe.pid());
        }
        ASSERT_EQ(sleeps.size(), 3u);
        // The supervisor notes what runs below a few times a second; only what began since its
        // last look is beyond it, so the kill comes after every sleep has run past that.
        for (int i = 0;
             i < 1000 && std::ranges::any_of(sleeps, [](auto const& s) { return age_of(s) < 1.0; }); ++i)
            std::this_thread::sleep_for(10ms);

        if (mode != "sweeps") {
            // The small program when it is there; a copy of the probe only in its place.
            auto const program = supervisor_program_below(probe.pid());
            std::error_code error;
            EXPECT_TRUE(std::filesystem::equivalent(
                program, mode == "supervised" ? DESCENDANT_SUPERVISOR_PROGRAM : PROCESS_PROBE, error))
                << program;
            ::kill(probe.pid(), SIGKILL);
        } else {
            probe.stdin_pipe().reset();
            EXPECT_NE(read_until(probe.stdout_pipe().get(), "swept").find("swept"), std::string::npos);
        }
        for (int i = 0; i < 1000 && std::ranges::any_of(sleeps, running); ++i)
            std::this_thread::sleep_for(10ms);
        for (auto const& left : sleeps) {
            EXPECT_FALSE(running(left)) << "pid " << left.pid << " outlived the application";
            if (running(left))
                ::kill(left.pid, SIGKILL);
        }
        probe.kill_group();
        (void)probe.wait();
    }
}

// Long enough for the supervisor's limit on a busy machine.
bool eventually(std::function<bool()> const& done) {
    return tamsu::testing::eventually(done, 60s);
}

std::optional<ProcessFacts> facts_of(pid_t pid) {
    for (auto const& facts : running_processes())
        if (facts.pid == pid)
            return facts;
    return std::nullopt;
}

TEST(ProcessTree, the_webview_network_process_may_write_out_its_storage_after_the_application_ends) {
    struct Case {
        char const* name;
        bool killed;
        bool released;
    };
    for (Case const c :
         {Case{"exits", false, true}, Case{"killed", true, true}, Case{"stuck", true, false}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::path const folder = ::testing::TempDir() + "network-process-" + c.name;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        auto const release = folder / "release";
        auto const written = folder / "written";
        ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
        ProcessOptions options;
        options.program = PROCESS_PROBE;
        options.arguments = {"with-network-process", NETWORK_PROCESS_FAKE, release.string(),
                             written.string()};
        options.stdin_mode = Stdio::Pipe;
        options.stdout_mode = Stdio::Pipe;
        ChildProcess probe = MUST(spawn_process(options));
        std::string const said = read_until(probe.stdout_pipe().get(), "\n");
        pid_t sleep_pid = 0;
        pid_t network_pid = 0;
        ASSERT_EQ(std::sscanf(said.c_str(), "%d %d", &sleep_pid, &network_pid), 2) << said;
        auto const sleeping = facts_of(sleep_pid);
        auto const network = facts_of(network_pid);
        ASSERT_TRUE(sleeping && network);
        // Seen by the supervisor, which looks a few times a second.
        ASSERT_TRUE(eventually([&] { return age_of(*sleeping) >= 1.0 && age_of(*network) >= 1.0; }));

        if (c.killed)
            ::kill(probe.pid(), SIGKILL);
        else
            probe.stdin_pipe().reset();
        EXPECT_TRUE(eventually([&] { return !running(*sleeping); })) << "the sleep outlived the application";
        if (c.released) {
            int opened = -1;
            eventually([&] {
                opened = ::open(release.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return opened >= 0 || !running(*network);
            });
            EXPECT_GE(opened, 0) << "the network process was ended before it could write";
            if (opened >= 0)
                ::close(opened);
        }
        EXPECT_TRUE(eventually([&] { return !running(*network); }))
            << "the network process outlived its limit";
        EXPECT_EQ(std::filesystem::exists(written), c.released);
        for (auto const& left : {*sleeping, *network})
            if (running(left))
                ::kill(left.pid, SIGKILL);
        (void)probe.wait();
    }
}

} // namespace
} // namespace tamsu::platform
