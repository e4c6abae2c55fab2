#pragma once

// Which processes a program and every process below it are, and the processor time they use,
// read from /proc. A window program starts helpers (WebKit's web and network processes, their sandbox) that
// are as much its cost as the program itself.
#include "core/support/unique_fd.h"
#include "tamsu/platform/process_tree.h"

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace tamsu::bench {

struct ProcessTreeUse {
    // By pid, with the start time that tells a process from a later one of the same number.
    std::map<pid_t, unsigned long long> processes;
    std::map<pid_t, unsigned long long> processor_ticks;
};

inline ProcessTreeUse process_tree_use(pid_t root) {
    auto const table = platform::running_processes();
    std::vector<platform::ProcessFacts> tree = platform::descendants_of(table, root, {});
    for (auto const& facts : table) {
        if (facts.pid == root)
            tree.push_back(facts);
    }
    ProcessTreeUse use;
    for (auto const& facts : tree) {
        if (facts.zombie)
            continue;
        std::string const folder = "/proc/" + std::to_string(facts.pid);
        // The command name may hold spaces and brackets: the fields after its last ')' are fixed.
        std::ifstream stat(folder + "/stat");
        std::string line;
        std::getline(stat, line);
        auto const end_of_name = line.rfind(')');
        if (end_of_name == std::string::npos)
            continue;
        std::istringstream fields(line.substr(end_of_name + 2));
        std::string skipped;
        // State, then the parent, group, session, terminal, its group, flags and four fault counts.
        for (int field = 3; field <= 13; ++field)
            fields >> skipped;
        unsigned long long user = 0;
        unsigned long long system = 0;
        fields >> user >> system;
        use.processes.emplace(facts.pid, facts.start_ticks);
        use.processor_ticks.emplace(facts.pid, user + system);
    }
    return use;
}

// The tree's resident memory with each physical page counted once, however many of its processes
// map it: the sum of resident sizes counts a shared library's pages once per process that maps
// them. The frame numbers come from /proc/<pid>/pagemap, which shows them only to a process with
// CAP_SYS_ADMIN; without them there is no figure.
inline std::optional<std::size_t> distinct_resident_bytes(ProcessTreeUse const& use) {
    std::size_t const page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::uint64_t present = 1ULL << 63;
    constexpr std::uint64_t frame_bits = (1ULL << 55) - 1;
    std::unordered_set<std::uint64_t> frames;
    bool any_frame = false;
    for (auto const& process : use.processes) {
        std::string const folder = "/proc/" + std::to_string(process.first);
        std::ifstream smaps(folder + "/smaps");
        UniqueFd const pagemap(::open((folder + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC));
        if (!pagemap)
            continue;
        // Only mappings with resident pages are read: the engine reserves gigabytes it never touches.
        std::string line;
        std::size_t start = 0;
        std::size_t end = 0;
        std::vector<std::uint64_t> entries;
        while (std::getline(smaps, line)) {
            std::size_t const dash = line.find('-');
            std::size_t const space = line.find(' ');
            if (dash != std::string::npos && space != std::string::npos && dash < space &&
                line.find_first_not_of("0123456789abcdef") == dash) {
                start = std::stoull(line.substr(0, dash), nullptr, 16);
                end = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
                continue;
            }
            if (line.rfind("Rss:", 0) != 0 || std::stoull(line.substr(4)) == 0)
                continue;
            entries.resize((end - start) / page);
            // A stream cannot seek this file to a mapping's place; pread can.
            ssize_t const got = ::pread(pagemap.get(), entries.data(), entries.size() * sizeof(std::uint64_t),
                                        static_cast<off_t>(start / page * sizeof(std::uint64_t)));
            std::size_t const read = got > 0 ? static_cast<std::size_t>(got) / sizeof(std::uint64_t) : 0;
            for (std::size_t index = 0; index < read; ++index) {
                if (!(entries[index] & present))
                    continue;
                std::uint64_t const frame = entries[index] & frame_bits;
                any_frame = any_frame || frame != 0;
                frames.insert(frame);
            }
        }
    }
    if (!any_frame)
        return std::nullopt;
    return frames.size() * page;
}

// Processor ticks the tree used from `before` to `after`; a process new in `after` counts whole.
inline unsigned long long ticks_between(ProcessTreeUse const& before, ProcessTreeUse const& after) {
    unsigned long long used = 0;
    for (auto const& [pid, ticks] : after.processor_ticks) {
        auto const earlier = before.processor_ticks.find(pid);
        unsigned long long const start = earlier != before.processor_ticks.end() ? earlier->second : 0;
        used += ticks > start ? ticks - start : 0;
    }
    return used;
}

// The tree's use once it has been idle for `quiet`, or at `limit` whatever it does then. Idle is
// under a tenth of one processor and no process coming or going: an application may keep a
// watcher of its own that never rests.
inline ProcessTreeUse process_tree_use_once_idle(pid_t root, std::chrono::milliseconds quiet,
                                                 std::chrono::milliseconds limit) {
    using clock = std::chrono::steady_clock;
    auto const deadline = clock::now() + limit;
    ProcessTreeUse quiet_since = process_tree_use(root);
    auto quiet_start = clock::now();
    auto const quiet_ticks = static_cast<unsigned long long>(::sysconf(_SC_CLK_TCK)) *
                             static_cast<unsigned long long>(quiet.count()) / 10000;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ProcessTreeUse now = process_tree_use(root);
        bool const busy =
            ticks_between(quiet_since, now) > quiet_ticks || now.processes != quiet_since.processes;
        if (busy) {
            quiet_since = now;
            quiet_start = clock::now();
        } else if (clock::now() - quiet_start >= quiet) {
            return now;
        }
        if (clock::now() >= deadline)
            return now;
    }
}

inline bool still_runs(pid_t pid, unsigned long long start_ticks) {
    for (auto const& facts : platform::running_processes()) {
        if (facts.pid == pid)
            return facts.start_ticks == start_ticks && !facts.zombie;
    }
    return false;
}

// Waits until every process of `use` has ended; those still running after `limit` are killed.
inline void wait_until_ended(ProcessTreeUse const& use, std::chrono::milliseconds limit) {
    auto const deadline = std::chrono::steady_clock::now() + limit;
    for (auto const& [pid, start_ticks] : use.processes) {
        while (still_runs(pid, start_ticks)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(pid, SIGKILL);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

} // namespace tamsu::bench
