#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

namespace tamsu::platform {

// How reading a child's output to its end stopped.
enum class OutputEnd { Closed, Stalled, Failed };

// Reads a child's two output pipes until both close. `wait_ms` is asked before each wait how long
// poll may wait (-1 for ever), or nothing when time is up (Stalled); `take` gets each piece with its
// pipe (0 for standard output, 1 for standard error), and how much of it to keep is its own affair.
// A pipe that cannot be read is given up, with its errno handed to `read_failed`; Failed means
// waiting on the pipes itself failed (errno set).
OutputEnd read_pipes_until_closed(int stdout_fd, int stderr_fd,
                                  std::function<std::optional<int>()> const& wait_ms,
                                  std::function<void(int, std::string_view)> const& take,
                                  std::function<void(int)> const& read_failed);

// The wait for `wait_ms` above that ends at `deadline`, at most a minute at a time; none once it has
// passed.
std::optional<int> poll_wait_until(std::chrono::steady_clock::time_point deadline);

// Whether `fd` has something to read, or its end, within `limit`, looked for without sleeping. A
// thread put to sleep on a peer that answers within microseconds costs as much again to wake, on a
// virtual machine whose idle processor has to be woken first most of all.
bool readable_soon(int fd, std::chrono::microseconds limit);

} // namespace tamsu::platform
