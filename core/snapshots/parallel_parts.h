#pragma once

#include <cstddef>
#include <functional>

namespace tamsu {

// Does the work on the items [0, count) as `work(from, to)`, in two halves at once when there
// are at least `worth_a_thread` items: for the file examinations of a snapshot, system calls that
// wait on nothing and are most of its own time. Without a thread to spare, all in this one.
void in_two_halves(std::size_t count, std::size_t worth_a_thread,
                   std::function<void(std::size_t, std::size_t)> const& work);

} // namespace tamsu
