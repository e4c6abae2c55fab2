#pragma once

#include <cstddef>
#include <functional>

namespace tamsu {

// Does the work on the items [0, count) as `work(from, to)` over parts of at least
// `worth_a_thread` items, one thread each, as many as the cores this process may run on (eight at
// most): for the file examinations of a snapshot, system calls that wait on nothing and are most
// of its own time. A part without a thread to spare is done by this one.
void in_parallel_parts(std::size_t count, std::size_t worth_a_thread,
                       std::function<void(std::size_t, std::size_t)> const& work);

} // namespace tamsu
