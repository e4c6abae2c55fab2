#include "tamsu/platform/process_tree.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace tamsu::platform {

namespace {

struct SupervisorLink {
    pid_t pid = 0;
    // Our end: its closing, however we end, tells the supervisor that we are gone.
    int to_supervisor = -1;
    std::set<pid_t> spared;
    std::mutex lock;
};

SupervisorLink& link() {
    // Never destroyed: children may be spared while static objects are torn down.
    static SupervisorLink* const shared = new SupervisorLink();
    return *shared;
}

bool among(std::vector<ProcessFacts> const& processes, ProcessFacts const& facts) {
    return std::ranges::any_of(processes, [&](ProcessFacts const& one) { return same_process(one, facts); });
}

bool any_running(std::vector<ProcessFacts> const& processes) {
    return std::ranges::any_of(running_processes(), [&](ProcessFacts const& facts) {
        return !facts.zombie && among(processes, facts);
    });
}

// How often the supervisor looks at the processes below us. What starts and loses its parent
// between two looks while we are killed is beyond its sight; all else is seen.
constexpr int look_interval_ms = 250;

} // namespace

void run_descendant_supervisor(pid_t watched, int from_watched) {
    pid_t const self = ::getpid();
    std::set<pid_t> spared{self};
    // Keyed by pid; a process counts as the noted one only while its start time matches.
    std::map<pid_t, ProcessFacts> noted;
    char message[256];
    while (true) {
        pollfd ready{from_watched, POLLIN, 0};
        if (::poll(&ready, 1, look_interval_ms) < 0 && errno != EINTR)
            break;
        if (ready.revents != 0) {
            ssize_t const got = ::read(from_watched, message, sizeof message);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                break;
            for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(pid_t)) <= got; at += sizeof(pid_t)) {
                pid_t pid;
                std::memcpy(&pid, message + at, sizeof pid);
                spared.insert(pid);
            }
        }
        auto const table = running_processes();
        std::map<pid_t, ProcessFacts> seen;
        for (auto const& facts : table) {
            auto const known = noted.find(facts.pid);
            if (known != noted.end() && known->second.start_ticks == facts.start_ticks)
                seen.emplace(facts.pid, facts);
        }
        for (auto const& facts : descendants_of(table, watched, spared))
            seen.insert_or_assign(facts.pid, facts);
        noted.swap(seen);
    }
    // We are gone: what we left, and whatever that started since, ends now.
    auto const left_by_us = [&](std::vector<ProcessFacts> const& table) {
        std::vector<ProcessFacts> picked;
        std::set<pid_t> parents;
        for (auto const& facts : table) {
            auto const known = noted.find(facts.pid);
            if (known != noted.end() && known->second.start_ticks == facts.start_ticks &&
                !spared.contains(facts.session)) {
                picked.push_back(facts);
                parents.insert(facts.pid);
            }
        }
        for (std::size_t at = 0; at < picked.size(); ++at) {
            for (auto const& child : descendants_of(table, picked[at].pid, spared)) {
                if (child.pid != self && child.pid != watched && parents.insert(child.pid).second)
                    picked.push_back(child);
            }
        }
        return picked;
    };
    // But for those that end by themselves after us, which are given a while first.
    std::vector<ProcessFacts> ending_by_themselves;
    for (auto const& facts : left_by_us(running_processes())) {
        if (!facts.zombie && ends_by_itself_after_us(facts.pid))
            ending_by_themselves.push_back(facts);
    }
    stop_then_kill([&](std::vector<ProcessFacts> const& table) {
        auto picked = left_by_us(table);
        std::erase_if(picked, [&](ProcessFacts const& facts) { return among(ending_by_themselves, facts); });
        return picked;
    });
    auto const deadline = std::chrono::steady_clock::now() + end_by_itself_limit;
    while (std::chrono::steady_clock::now() < deadline && any_running(ending_by_themselves))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop_then_kill(left_by_us);
    ::_exit(0);
}

pid_t start_descendant_supervisor(std::filesystem::path const& program) {
    SupervisorLink& shared = link();
    std::lock_guard const guard(shared.lock);
    if (shared.pid > 0)
        return shared.pid;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return 0;
    pid_t const watched = ::getpid();
    pid_t const pid = ::fork();
    if (pid < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return 0;
    }
    if (pid == 0) {
        ::close(ends[1]);
        // Out of our session and group: a Ctrl+C or a signal to our group must not end it first.
        ::setsid();
        int const null = ::open("/dev/null", O_RDWR);
        for (int stream = 0; stream < 3; ++stream)
            ::dup2(null, stream);
        int const kept = ::fcntl(ends[0], F_DUPFD, 3);
        ::syscall(SYS_close_range, 3U, static_cast<unsigned>(kept) - 1, 0U);
        ::syscall(SYS_close_range, static_cast<unsigned>(kept) + 1, ~0U, 0U);
        for (int number : {SIGINT, SIGHUP, SIGQUIT})
            ::signal(number, SIG_IGN);
        // A copy of this process keeps every page that its libraries brought, as long as it
        // waits: the small program holds only what the supervisor needs.
        std::array<char, 16> watched_text{};
        std::array<char, 16> kept_text{};
        std::to_chars(watched_text.data(), watched_text.data() + watched_text.size() - 1, watched);
        std::to_chars(kept_text.data(), kept_text.data() + kept_text.size() - 1, kept);
        char* const arguments[] = {const_cast<char*>(descendant_supervisor_name), watched_text.data(),
                                   kept_text.data(), nullptr};
        if (!program.empty())
            ::execv(program.c_str(), arguments);
        ::prctl(PR_SET_NAME, descendant_supervisor_name);
        run_descendant_supervisor(watched, kept);
    }
    ::close(ends[0]);
    shared.pid = pid;
    shared.to_supervisor = ends[1];
    return pid;
}

pid_t descendant_supervisor() {
    SupervisorLink& shared = link();
    std::lock_guard const guard(shared.lock);
    return shared.pid;
}

void spare_at_exit(pid_t child) {
    SupervisorLink& shared = link();
    std::lock_guard const guard(shared.lock);
    shared.spared.insert(child);
    if (shared.to_supervisor >= 0) {
        ssize_t written;
        do {
            written = ::write(shared.to_supervisor, &child, sizeof child);
        } while (written < 0 && errno == EINTR);
    }
}

std::set<pid_t> spared_at_exit() {
    SupervisorLink& shared = link();
    std::lock_guard const guard(shared.lock);
    std::set<pid_t> spared = shared.spared;
    if (shared.pid > 0)
        spared.insert(shared.pid);
    return spared;
}

} // namespace tamsu::platform
