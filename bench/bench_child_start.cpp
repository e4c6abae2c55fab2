// Starting a short program and reading it to its end, as every git run of a snapshot does, from a
// process that holds as much memory as the application does after a while, against the system's
// own spawn of the same program.
#include "bench/harness.h"
#include "tamsu/platform/process.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr std::size_t held_bytes = std::size_t{300} << 20;

void run_ours() {
    tamsu::platform::ProcessOptions options;
    options.program = "/bin/true";
    auto ran = tamsu::platform::run_captured(std::move(options), std::chrono::seconds(60));
    if (!ran || !ran->status.success())
        std::abort();
}

void run_spawned() {
    char program[] = "/bin/true";
    char* arguments[] = {program, nullptr};
    pid_t child = 0;
    int status = 0;
    if (::posix_spawn(&child, program, nullptr, nullptr, arguments, environ) != 0 ||
        ::waitpid(child, &status, 0) != child || status != 0)
        std::abort();
}

} // namespace

int main() {
    // Touched, so that every page is really held.
    std::vector<char> held(held_bytes);
    std::memset(held.data(), 1, held.size());
    auto const times = tamsu::bench::interleaved_medians(
        200, [](int) { run_ours(); }, [](int) { run_spawned(); });
    tamsu::bench::print_ratio("run_captured of /bin/true, 300 MB held", times.candidate_ns,
                              "posix_spawn + waitpid", times.reference_ns);
    tamsu::bench::keep(held.back());
    return 0;
}
