#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tamsu {

// Threads for waiting work. A job starts at once, on a thread that has finished its last job or
// on a new one, never behind another job; threads are kept for the next job, as starting one
// costs more than most jobs. There are never more threads than jobs that ran at the same time.
class BlockingPool {
  public:
    using Job = std::function<void()>;

    BlockingPool() = default;
    BlockingPool(BlockingPool const&) = delete;
    BlockingPool& operator=(BlockingPool const&) = delete;
    // Waits for the jobs that run, then joins every thread.
    ~BlockingPool();

    void run(Job job);

    // Threads waiting for a job.
    std::size_t idle_threads();

  private:
    void serve(Job first);

    std::mutex m_lock;
    std::condition_variable m_handed;
    // Jobs handed to idle threads and not yet taken; never more than `m_idle`.
    std::deque<Job> m_jobs;
    std::size_t m_idle = 0;
    bool m_stopping = false;
    std::vector<std::jthread> m_threads;
};

} // namespace tamsu
