#include "core/snapshots/two_halves.h"

#include <optional>
#include <system_error>
#include <thread>

namespace tamsu {

void in_two_halves(std::size_t count, std::size_t worth_a_thread,
                   std::function<void(std::size_t, std::size_t)> const& work) {
    std::size_t const half = count >= worth_a_thread ? count / 2 : 0;
    std::optional<std::thread> other_half;
    if (half > 0) {
        try {
            other_half.emplace(work, half, count);
        } catch (std::system_error const&) {
            // No thread to spare: this one does it all.
        }
    }
    work(0, other_half ? half : count);
    if (other_half)
        other_half->join();
}

} // namespace tamsu
