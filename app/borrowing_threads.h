#pragma once

#include "core/support/result.h"
#include "core/support/unique_fd.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tamsu {

// Threads that use what their owner holds (the application, a table of children). Each counts as
// running until its body and all the body captured are gone, so that the owner can stop them and
// wait for them before it goes.
class BorrowingThreads {
  public:
    BorrowingThreads();

    // Runs `body` on a thread of its own. The body is given a descriptor that turns readable
    // when a stop is asked for, to poll beside its own.
    Result<void> start(std::function<void(int stop)> body);

    // Asks every thread to stop and waits at most `limit` for all to end; answers whether they
    // have. Once they have, the stop is cleared and new threads run as before.
    bool stop_and_wait(std::chrono::milliseconds limit);

    int running() const;

  private:
    struct Shared {
        UniqueFd stop;
        mutable std::mutex lock;
        std::condition_variable ended;
        int running = 0;
    };
    // Shared with the threads: one left past the limit still finds its count and descriptor.
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

} // namespace tamsu
