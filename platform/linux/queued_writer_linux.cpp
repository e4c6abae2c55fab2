/*
 * Lets callers hand over bytes without waiting for a slow reader. They append to a bounded queue
 * under the lock, and one thread writes it out in order. The first real write error is kept and
 * returned by every later write, so success means queued, not delivered.
 */
#include "core/support/error.h"
#include "tamsu/platform/queued_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tamsu::platform {

namespace {

// How often a writer waiting for room looks whether it should stop.
constexpr int stop_check_ms = 100;

} // namespace

QueuedWriter::QueuedWriter(std::shared_ptr<UniqueFd> fd, std::size_t limit)
    : m_fd(std::move(fd)), m_limit(limit) {
    // A blocking write could hold the thread for good, and the destructor with it.
    int const flags = ::fcntl(m_fd->get(), F_GETFL);
    if (flags >= 0)
        (void)::fcntl(m_fd->get(), F_SETFL, flags | O_NONBLOCK);
    m_thread = std::thread([this] { serve(); });
}

// Bytes still queued are dropped. The join waits for a write under way, or for up to about 100 ms
// of polling.
QueuedWriter::~QueuedWriter() {
    {
        std::lock_guard const guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

Result<void> QueuedWriter::write(std::string_view bytes) {
    {
        std::lock_guard const guard(m_lock);
        if (m_failure)
            return Error(*m_failure);
        // Bytes are refused whole, never in part.
        if (m_queue.size() + bytes.size() > m_limit)
            return Error("the program is not reading its input (" + std::to_string(m_queue.size()) +
                         " bytes still waiting)");
        m_queue.append(bytes);
    }
    m_wake.notify_one();
    return {};
}

void QueuedWriter::serve() {
    std::unique_lock lock(m_lock);
    while (true) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        // Writes happen without the lock, so that callers can queue meanwhile; only this thread
        // takes bytes off the front.
        std::string const chunk = m_queue.substr(0, 65536);
        lock.unlock();
        ssize_t const written = ::write(m_fd->get(), chunk.data(), chunk.size());
        // Saved at once, since the calls below may change errno.
        int const error = errno;
        if (written < 0 && (error == EAGAIN || error == EINTR)) {
            pollfd room{m_fd->get(), POLLOUT, 0};
            (void)::poll(&room, 1, stop_check_ms);
        }
        lock.lock();
        if (written > 0) {
            // A short write removes only what was taken; the rest leads the next chunk.
            m_queue.erase(0, static_cast<std::size_t>(written));
        } else if (written < 0 && error != EAGAIN && error != EINTR) {
            m_failure = os_error_text(error);
            m_queue.clear();
        }
    }
}

} // namespace tamsu::platform
