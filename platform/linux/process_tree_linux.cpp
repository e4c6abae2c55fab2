/*
 * Finds and ends whole trees or sessions of processes, using a process table read from /proc. Both
 * ways of ending them go through one loop, which is handed a selection function, applies it to a
 * fresh table each round, stops what it selects, and kills everything only once a round finds
 * nothing new. Adopting orphans makes descendants whose parent has ended our children, so the walk
 * from our own pid still reaches them. A background thread then reaps them, leaving alone the pids
 * in the set that own_children holds under its lock.
 */
#include "core/support/unique_fd.h"
#include "own_children.h"
#include "tamsu/platform/process_tree.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tamsu::platform {

namespace {

// Gives nothing when the process has ended meanwhile or the line is too short, so callers simply
// leave it out.
std::optional<ProcessFacts> read_facts(pid_t pid) {
    std::string const path = "/proc/" + std::to_string(pid) + "/stat";
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return std::nullopt;
    char buffer[1024];
    ssize_t got;
    do {
        got = ::read(file.get(), buffer, sizeof buffer - 1);
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return std::nullopt;
    std::string_view const text(buffer, static_cast<std::size_t>(got));
    // The program's name may hold spaces and parentheses; the fields follow its last ")".
    std::size_t const name_end = text.rfind(')');
    if (name_end == std::string_view::npos || name_end + 2 >= text.size())
        return std::nullopt;
    std::vector<std::string_view> fields;
    // Skips the parenthesis and the space after it: in "7 (a) b) S 1" the fields start at "S".
    std::size_t start = name_end + 2;
    while (start < text.size() && fields.size() < 20) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (fields.size() < 20)
        return std::nullopt;
    auto number = [](std::string_view field) {
        return std::strtoull(std::string(field).c_str(), nullptr, 10);
    };
    // The pid and the name are already cut off, so fields[0] is the third field of the stat line,
    // the state, and fields[19] the twenty-second, the start time.
    ProcessFacts facts;
    facts.pid = pid;
    facts.zombie = fields[0] == "Z" || fields[0] == "X";
    facts.parent = static_cast<pid_t>(number(fields[1]));
    facts.session = static_cast<pid_t>(number(fields[3]));
    facts.start_ticks = number(fields[19]);
    return facts;
}

} // namespace

// A pid can be given out again after its process ends; the start time tells the new owner from the
// old one.
bool same_process(ProcessFacts const& a, ProcessFacts const& b) {
    return a.pid == b.pid && a.start_ticks == b.start_ticks;
}

std::vector<ProcessFacts> running_processes() {
    std::vector<ProcessFacts> table;
    DIR* folder = ::opendir("/proc");
    if (folder == nullptr)
        return table;
    while (dirent const* entry = ::readdir(folder)) {
        char* end = nullptr;
        long const pid = std::strtol(entry->d_name, &end, 10);
        // Only names that are numbers to the last character are processes; "self" and "12x" are
        // passed over.
        if (pid <= 0 || end == nullptr || *end != '\0')
            continue;
        if (auto facts = read_facts(static_cast<pid_t>(pid)))
            table.push_back(*facts);
    }
    ::closedir(folder);
    return table;
}

std::vector<ProcessFacts> descendants_of(std::vector<ProcessFacts> const& table, pid_t root,
                                         std::set<pid_t> const& spared) {
    // Points into the table, which must outlive the walk.
    std::multimap<pid_t, ProcessFacts const*> children;
    for (auto const& facts : table)
        children.emplace(facts.parent, &facts);
    std::vector<ProcessFacts> found;
    std::vector<pid_t> parents{root};
    while (!parents.empty()) {
        pid_t const parent = parents.back();
        parents.pop_back();
        auto const [first, last] = children.equal_range(parent);
        for (auto child = first; child != last; ++child) {
            ProcessFacts const& facts = *child->second;
            // A spared process is not walked into either, so its children are left out unless they
            // are reached another way. A spared pid also covers the session it leads. Skipping the
            // root keeps the walk from starting over.
            if (facts.pid == root || spared.contains(facts.pid) || spared.contains(facts.session))
                continue;
            found.push_back(facts);
            parents.push_back(facts.pid);
        }
    }
    return found;
}

// Stopping comes before killing because a parent killed first would hand its children to another
// process, where a walk down the tree could miss them. Example: round one stops A, which has just
// started B; round two finds and stops B; round three finds nothing new, and both are killed.
void stop_then_kill(
    std::function<std::vector<ProcessFacts>(std::vector<ProcessFacts> const&)> const& select) {
    std::vector<ProcessFacts> stopped;
    // Each round finds what started before its stop took hold; a handful of rounds is plenty,
    // the bound only keeps a fork bomb from holding us.
    for (int round = 0; round < 64; ++round) {
        bool stopped_more = false;
        for (ProcessFacts const& facts : select(running_processes())) {
            // Stopping ourselves would freeze this loop before it kills anything, and a zombie has
            // nothing left to stop.
            if (facts.zombie || facts.pid == ::getpid())
                continue;
            bool const known = std::any_of(stopped.begin(), stopped.end(), [&](ProcessFacts const& seen) {
                return same_process(seen, facts);
            });
            if (known)
                continue;
            ::kill(facts.pid, SIGSTOP);
            stopped.push_back(facts);
            stopped_more = true;
        }
        if (!stopped_more)
            break;
    }
    // SIGKILL ends a stopped process too, so none needs to be continued first.
    for (ProcessFacts const& facts : stopped)
        ::kill(facts.pid, SIGKILL);
}

// An unreadable link gives false, so such a process is killed with the rest.
bool ends_by_itself_after_us(pid_t pid) {
    std::error_code error;
    auto const program = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    // A program replaced by an upgrade while it runs reads as "<name> (deleted)".
    return !error && program.filename().string().starts_with("WebKitNetworkProcess");
}

void end_own_descendants(std::set<pid_t> const& spared) {
    pid_t const self = ::getpid();
    bool const supervised = descendant_supervisor() > 0;
    stop_then_kill([&](std::vector<ProcessFacts> const& table) {
        auto found = descendants_of(table, self, spared);
        // Filtered after the walk, so the children of a process left running here are still ended.
        if (supervised)
            std::erase_if(found,
                          [](ProcessFacts const& facts) { return ends_by_itself_after_us(facts.pid); });
        return found;
    });
}

OwnChildren& own_children() {
    // Never destroyed: children may still be waited for while static objects are torn down.
    static OwnChildren* const children = new OwnChildren();
    return *children;
}

// Until the pid is erased the reaper leaves it alone. Left in the set, it would also keep the
// reaper from a later orphan given the same number.
void forget_own_child(pid_t pid) {
    OwnChildren& children = own_children();
    std::lock_guard const guard(children.lock);
    children.waited_for.erase(pid);
}

namespace {

// Adopted orphans have nobody else to wait for them. A child started by other code (the
// webview's helpers) is not told apart: when it has ended it is reaped here too, at worst
// leaving its starter without its exit status.
void reap_ended_orphans() {
    // With all signals blocked here, those sent to the process are handled on other threads.
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
    pid_t const self = ::getpid();
    while (true) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        for (ProcessFacts const& facts : running_processes()) {
            if (facts.parent != self || !facts.zombie)
                continue;
            OwnChildren& children = own_children();
            // Held over both the lookup and the wait, so that forget_own_child cannot change the
            // set in between.
            std::lock_guard const guard(children.lock);
            if (!children.waited_for.contains(facts.pid))
                ::waitpid(facts.pid, nullptr, WNOHANG);
        }
    }
}

} // namespace

// Orphans come to the nearest living ancestor marked as subreaper instead of to init. Calls after
// the first do nothing, so there is one reaper at most.
void adopt_orphaned_descendants() {
    static std::once_flag adopted;
    std::call_once(adopted, [] {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        try {
            std::thread(reap_ended_orphans).detach();
        } catch (std::system_error const&) {
            // Without a reaper the ended orphans wait as zombies until we end.
        }
    });
}

// Selects by session rather than by parent, so members whose parent has ended are found too, but
// not one that has started a session of its own. Kernel threads show session 0, which the check on
// the leader keeps out.
void kill_session(pid_t leader) {
    if (leader <= 0)
        return;
    stop_then_kill([leader](std::vector<ProcessFacts> const& table) {
        std::vector<ProcessFacts> members;
        for (auto const& facts : table) {
            if (facts.session == leader)
                members.push_back(facts);
        }
        return members;
    });
}

} // namespace tamsu::platform
