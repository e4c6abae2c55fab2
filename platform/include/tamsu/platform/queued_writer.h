#pragma once

#include "core/support/result.h"
#include "core/support/unique_fd.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace tamsu::platform {

// Writes to a child's input from a thread of its own, so that a caller never waits for a child
// that does not read: bytes are queued up to a limit, and a child that leaves more than that
// unread makes further writes fail at once.
class QueuedWriter {
  public:
    // `fd` is made non-blocking; others may share it (a pseudo-terminal is read from the same
    // descriptor).
    explicit QueuedWriter(std::shared_ptr<UniqueFd> fd, std::size_t limit = default_limit);
    QueuedWriter(QueuedWriter const&) = delete;
    QueuedWriter& operator=(QueuedWriter const&) = delete;
    // Drops what is still queued.
    ~QueuedWriter();

    // Fails with the text of an earlier failed write, or when the queue would pass the limit.
    Result<void> write(std::string_view bytes);

    static constexpr std::size_t default_limit = std::size_t{1} << 20;

  private:
    void serve();

    std::shared_ptr<UniqueFd> m_fd;
    std::size_t m_limit;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::string m_queue;
    std::optional<std::string> m_failure;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tamsu::platform
