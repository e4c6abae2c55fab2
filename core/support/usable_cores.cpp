/*
 * Counts the cores in the calling thread's affinity mask, or the hardware's if that fails, where
 * an unknown count of 0 becomes 1.
 */
#include "core/support/usable_cores.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace tamsu {

std::size_t usable_cores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return static_cast<std::size_t>(std::max(CPU_COUNT(&allowed), 1));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

} // namespace tamsu
