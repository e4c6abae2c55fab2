#pragma once

#include <mutex>
#include <set>
#include <sys/types.h>

namespace tamsu::platform {

// The children this process started and will wait for itself. Held while forking, so that an
// adopted orphan's reaper never takes a child that is about to be noted.
struct OwnChildren {
    std::mutex lock;
    std::set<pid_t> waited_for;
};

OwnChildren& own_children();

// After a child was waited for: its number may now go to another process.
void forget_own_child(pid_t pid);

} // namespace tamsu::platform
