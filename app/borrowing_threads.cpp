/*
 * Runs detached threads that are counted instead of joined. start raises the count, the thread
 * lowers it when its body is gone, and stop_and_wait signals an eventfd and waits for the count to
 * reach zero.
 */
#include "app/borrowing_threads.h"

#include <sys/eventfd.h>
#include <system_error>
#include <thread>

namespace tamsu {

BorrowingThreads::BorrowingThreads() {
    m_shared->stop.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

Result<void> BorrowingThreads::start(std::function<void(int stop)> body) {
    if (!m_shared->stop)
        return Error("could not start a thread: it would have no way to be stopped");
    {
        std::lock_guard const guard(m_shared->lock);
        // Counted before the thread exists, so a stop_and_wait that follows start cannot find zero
        // while the thread is still starting.
        ++m_shared->running;
    }
    try {
        std::thread([shared = m_shared, body = std::move(body)]() mutable {
            body(shared->stop.get());
            // What the body captured goes before it counts as ended.
            body = nullptr;
            std::lock_guard const guard(shared->lock);
            --shared->running;
            shared->ended.notify_all();
        }).detach();
    } catch (std::system_error const& error) {
        std::lock_guard const guard(m_shared->lock);
        // No thread was made to lower the count, so it is taken back here; otherwise every later
        // wait would run to its limit.
        --m_shared->running;
        return Error(std::string("could not start a thread: ") + error.what());
    }
    return {};
}

bool BorrowingThreads::stop_and_wait(std::chrono::milliseconds limit) {
    (void)::eventfd_write(m_shared->stop.get(), 1);
    std::unique_lock lock(m_shared->lock);
    if (!m_shared->ended.wait_for(lock, limit, [this] { return m_shared->running == 0; }))
        return false;
    // Reading sets the eventfd's counter back to zero. This happens only once all threads have
    // ended, since clearing it earlier could hide the stop from one that has yet to poll; after a
    // timeout the stop therefore stays set.
    eventfd_t ignored;
    (void)::eventfd_read(m_shared->stop.get(), &ignored);
    return true;
}

int BorrowingThreads::running() const {
    std::lock_guard const guard(m_shared->lock);
    return m_shared->running;
}

} // namespace tamsu
