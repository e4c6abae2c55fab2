#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/types.h>
#include <vector>

namespace tamsu::platform {

// What the system says of one running process.
struct ProcessFacts {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t session = 0;
    // Ticks since boot at its start: with the pid, it tells a process from a later one that
    // got the same number.
    unsigned long long start_ticks = 0;
    bool zombie = false;
};

// Whether the two are one process: the same pid from the same start.
bool same_process(ProcessFacts const& a, ProcessFacts const& b);

// Every process we can read in /proc at this moment.
std::vector<ProcessFacts> running_processes();

// The processes below `root` (not `root` itself), parents before their children. A subtree whose
// top is in `spared`, and every process of a session led by one of `spared`, is left out.
std::vector<ProcessFacts> descendants_of(std::vector<ProcessFacts> const& table, pid_t root,
                                         std::set<pid_t> const& spared);

// Stops every process that `select` picks from a fresh table, again until a round picks no new
// one, then kills them all: stopped first, so that none can start another meanwhile.
void stop_then_kill(std::function<std::vector<ProcessFacts>(std::vector<ProcessFacts> const&)> const& select);

// Whether `pid` runs the webview's network process. It holds the pages' local storage, commits
// what they stored in the last half second only when it sees us gone, and then ends by itself:
// killed with the rest, it would lose that.
bool ends_by_itself_after_us(pid_t pid);

// How long, once we are gone, such a process may take to end before it is killed.
inline constexpr std::chrono::milliseconds end_by_itself_limit{5000};

// Stops, then kills, every process below this one but the spared and their sessions. While the
// descendant supervisor runs, a process that ends by itself after us is left to it.
void end_own_descendants(std::set<pid_t> const& spared);

// From now on, processes below this one that lose their parent come to it instead of the
// system's first process, so that they stay below it and can be found; those that have ended
// are reaped by a thread of its own. Once for the process's life.
void adopt_orphaned_descendants();

// Ends every process of the session that `leader` leads, wherever in it each one's group is.
void kill_session(pid_t leader);

// The children whose work the user wanted kept after we end, and the sessions they lead.
void spare_at_exit(pid_t child);
std::set<pid_t> spared_at_exit();

// Starts the process that ends our descendants when this process ends in any way, `kill -9`
// included: it notes the processes below us as they come, and when we are gone it stops and
// kills those still running and whatever they started; one that ends by itself after us is given
// `end_by_itself_limit` first. It runs as `program`, the small program that calls
// run_descendant_supervisor, or, when that cannot be run, as a copy of this process.
// Call once, early, while this process has a single thread. Its pid; none when it could not start.
pid_t start_descendant_supervisor(std::filesystem::path const& program);
// The file name of that program, and the name the supervisor goes by.
inline constexpr char descendant_supervisor_name[] = "tamsu-children";
pid_t descendant_supervisor();

// The supervisor's work, in the program it runs as: watches `watched`, whose end of the pipe
// `from_watched` closes when it is gone, however it ends.
[[noreturn]] void run_descendant_supervisor(pid_t watched, int from_watched);

} // namespace tamsu::platform
