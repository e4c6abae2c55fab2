/*
 * Splits a range of indexes into contiguous, nearly equal parts, runs the first on the calling
 * thread and the others on threads of their own, and returns after all are done.
 */
#include "core/snapshots/parallel_parts.h"

#include "core/support/usable_cores.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace tamsu {

namespace {

constexpr std::size_t most_parts = 8;

} // namespace

void in_parallel_parts(std::size_t count, std::size_t worth_a_thread,
                       std::function<void(std::size_t, std::size_t)> const& work) {
    std::size_t const parts = std::clamp<std::size_t>(count / std::max<std::size_t>(worth_a_thread, 1), 1,
                                                      std::min(usable_cores(), most_parts));
    // With 1000 items in 3 parts the bounds are 0, 333, 666 and 1000, without gap or overlap.
    auto const bounds = [&](std::size_t part) { return count * part / parts; };
    std::vector<std::thread> others;
    std::vector<std::size_t> left_to_us;
    for (std::size_t part = 1; part < parts; ++part) {
        try {
            others.emplace_back(work, bounds(part), bounds(part + 1));
        } catch (std::system_error const&) {
            // Kept for the calling thread, so no items are lost.
            left_to_us.push_back(part);
        }
    }
    work(0, bounds(1));
    for (std::size_t const part : left_to_us)
        work(bounds(part), bounds(part + 1));
    for (auto& other : others)
        other.join();
}

} // namespace tamsu
