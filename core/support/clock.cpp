/*
 * Reads the system clock anew on each call, so a later result can be smaller when the clock is set
 * back.
 */
#include "core/support/clock.h"

#include <chrono>

namespace tamsu {

std::uint64_t epoch_milliseconds() {
    auto const since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto const milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    return milliseconds < 0 ? 0 : static_cast<std::uint64_t>(milliseconds);
}

} // namespace tamsu
