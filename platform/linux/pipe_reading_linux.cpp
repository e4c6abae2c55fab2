/*
 * Drains two pipes together, so that a writer never blocks on one while the other is being read.
 * The caller's callbacks set the patience and take the pieces; a deadline becomes such a wait
 * through the helper below.
 */
#include "tamsu/platform/pipe_reading.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <unistd.h>

namespace tamsu::platform {

OutputEnd read_pipes_until_closed(int stdout_fd, int stderr_fd,
                                  std::function<std::optional<int>()> const& wait_ms,
                                  std::function<void(int, std::string_view)> const& take,
                                  std::function<void(int)> const& read_failed) {
    pollfd fds[2] = {{stdout_fd, POLLIN, 0}, {stderr_fd, POLLIN, 0}};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        // Asked anew each round, so a deadline moved by `take` counts at once; -1 waits without
        // limit.
        std::optional<int> const wait = wait_ms();
        if (!wait)
            return OutputEnd::Stalled;
        if (::poll(fds, 2, *wait) < 0) {
            if (errno == EINTR)
                continue;
            return OutputEnd::Failed;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            ssize_t const got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                take(i, std::string_view(buffer, static_cast<std::size_t>(got)));
            } else if (got == 0 || errno != EINTR) {
                if (got < 0)
                    read_failed(errno);
                // An error other than EINTR closes the pipe as its end does; poll skips negative
                // descriptors.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    return OutputEnd::Closed;
}

std::optional<int> poll_wait_until(std::chrono::steady_clock::time_point deadline) {
    // Rounded up: 0.4 ms left gives 1, not a passed deadline.
    auto const left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return std::nullopt;
    // With 90 s left this gives 60000, and the next round asks again.
    return static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
}

bool readable_soon(int fd, std::chrono::microseconds limit) {
    auto const until = std::chrono::steady_clock::now() + limit;
    pollfd ready{fd, POLLIN, 0};
    // Looks at least once, even with a limit of zero, and never sleeps: poll counts whole
    // milliseconds.
    do {
        if (::poll(&ready, 1, 0) != 0)
            return true;
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

} // namespace tamsu::platform
