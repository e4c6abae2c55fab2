/*
 * Lets one caller end the process, and arms at most one detached timer that calls a given function
 * once its delay has passed.
 */
#include "app/process_end.h"

#include "app/restart.h"
#include "tamsu/platform/process_tree.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace tamsu {

void end_process(int exit_code, RestartState const* restart) {
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set()) {
        // The first caller is ending the process.
        while (true)
            ::pause();
    }
    platform::end_own_descendants(platform::spared_at_exit());
    if (restart) {
        // A successful restart replaces the process image, so a returned text means failure and
        // the code becomes 101.
        if (auto const failure = restart_if_requested(*restart)) {
            std::fprintf(stderr, "cannot restart: %s\n", failure->c_str());
            exit_code = 101;
        }
    }
    // _exit skips stdio flushing, atexit handlers and static destructors, so buffered output is
    // written out here.
    std::fflush(nullptr);
    ::_exit(exit_code);
}

void arm_exit_deadline(std::chrono::milliseconds limit, std::function<void()> end) {
    static std::once_flag armed;
    std::call_once(armed, [&] {
        std::thread([limit, end = std::move(end)] {
            std::this_thread::sleep_for(limit);
            end();
        }).detach();
    });
}

} // namespace tamsu
