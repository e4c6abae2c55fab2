/*
 * Runs jobs on threads that are kept between jobs. The caller of run either queues the job for an
 * idle thread or starts a thread with it, and serve then loops between running and waiting; m_lock
 * guards the counts and the queue.
 */
#include "app/blocking_pool.h"

namespace tamsu {

BlockingPool::~BlockingPool() {
    std::vector<std::jthread> threads;
    {
        std::lock_guard const guard(m_lock);
        m_stopping = true;
        // Joined from a local list after the lock is released, because serve needs the lock to
        // finish.
        threads.swap(m_threads);
    }
    m_handed.notify_all();
    threads.clear();
}

void BlockingPool::run(Job job) {
    {
        std::lock_guard const guard(m_lock);
        // With two idle threads and one queued job, another job can be queued; with two queued,
        // both threads are spoken for and a new one starts.
        if (m_jobs.size() < m_idle) {
            m_jobs.push_back(std::move(job));
            m_handed.notify_one();
            return;
        }
        m_threads.emplace_back([this, first = std::move(job)]() mutable { serve(std::move(first)); });
    }
}

std::size_t BlockingPool::idle_threads() {
    std::lock_guard const guard(m_lock);
    return m_idle - m_jobs.size();
}

void BlockingPool::serve(Job first) {
    Job job = std::move(first);
    while (true) {
        job();
        // Destroys what the job captured outside the lock and before this thread counts as idle.
        job = nullptr;
        std::unique_lock lock(m_lock);
        ++m_idle;
        m_handed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        --m_idle;
        // A stop alone does not end the thread: a job already handed over is still run.
        if (m_jobs.empty())
            return;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
    }
}

} // namespace tamsu
