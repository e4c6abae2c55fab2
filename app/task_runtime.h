#pragma once

#include "app/blocking_pool.h"
#include "core/support/result.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tamsu {

// Runs the commands that answer later: a pool of worker threads for the tasks, and a pool of
// blocking threads for their waiting work (child processes, network, file walks), so that long
// waits do not hold up the workers.
// Whether a task runs, or is turned away because the application is exiting.
enum class TaskStart { Run, Refused };

class TaskRuntime {
  public:
    // Called exactly once: to run, or to be told that it will not run.
    using Task = std::function<void(std::uint64_t task_id, TaskStart start)>;

    explicit TaskRuntime(std::size_t workers = default_worker_count());
    TaskRuntime(TaskRuntime const&) = delete;
    TaskRuntime& operator=(TaskRuntime const&) = delete;
    // Finishes what was queued (unless refused), then joins every thread.
    ~TaskRuntime();

    // Queues a task; returns its number, which failure texts name.
    std::uint64_t spawn(Task task);

    // Said by a task on its worker once all it has left is short and waits for nothing (handing
    // over its answer, whose receiver may spawn the next task at once): a task spawned from then on
    // is left for this worker, which looks at the queue next, rather than waking another. Anywhere
    // else it does nothing.
    void finishing();

    // From the exit request on nothing new starts: a task no worker has taken yet, and every
    // task spawned later, is refused instead of run. Tasks already running finish.
    void refuse_new_tasks();

    // Runs `work` on a blocking thread and waits for it. A throw becomes the error
    // "task {n} panicked with message \"{what}\"" (or "task {n} panicked").
    template <typename T> Result<T> run_blocking(std::function<T()> work) {
        std::uint64_t const id = next_id();
        auto job = std::make_shared<std::packaged_task<T()>>(std::move(work));
        std::future<T> result = job->get_future();
        m_blocking.run([job] { (*job)(); });
        try {
            if constexpr (std::is_void_v<T>) {
                result.get();
                return {};
            } else {
                return result.get();
            }
        } catch (...) {
            return panic_error(id, std::current_exception());
        }
    }

    // How many workers sleep until a task wakes them.
    std::size_t idle_workers();

    static Error panic_error(std::uint64_t task_id, std::exception_ptr exception);
    static std::size_t default_worker_count();

    BlockingPool& blocking_pool() { return m_blocking; }

  private:
    struct Worker {
        TaskRuntime* runtime = nullptr;
        std::condition_variable wake;
        bool woken = false;
        // Counted in `m_coming`.
        bool coming = false;
    };

    void work(Worker& self);
    std::uint64_t next_id();
    // Under the lock, as the worker looks at the queue: it is no longer on its way.
    void arrived(Worker& self);
    // Under the lock, by a worker that has just run a task and found the queue empty: it looks for
    // a task without sleeping for a short while, alone, counted as on its way. Gives the lock back
    // held.
    void look_before_sleeping(Worker& self, std::unique_lock<std::mutex>& lock);

    // The worker whose thread this is.
    static thread_local Worker* t_current;

    std::mutex m_lock;
    // The idle workers, the one idle longest first: a new task wakes the last, whose thread and
    // processor are still warm, where one idle for long may first have to be woken from a deep sleep.
    std::vector<Worker*> m_idle;
    std::deque<std::pair<std::uint64_t, Task>> m_queue;
    // Workers that will look at the queue without another wake-up: woken ones, and finishing
    // ones. A task beyond them wakes an idle worker, so none is left queued while all sleep.
    std::size_t m_coming = 0;
    // `m_queue`'s size, read without the lock by a worker looking before it sleeps.
    std::atomic<std::size_t> m_queued = 0;
    // Whether a worker is looking before it sleeps: one at most, so that a burst of finished tasks
    // costs one core's short look, not one per worker.
    bool m_looking = false;
    bool m_stopping = false;
    bool m_refusing = false;
    std::uint64_t m_last_id = 0;
    // Outlives the workers, which may wait for its jobs.
    BlockingPool m_blocking;
    // One per worker, kept past its thread's end: a task spawned on a worker wakes another after
    // letting the lock go, when that one may have run it and ended already.
    std::deque<Worker> m_wake_slots;
    std::vector<std::jthread> m_workers;
};

} // namespace tamsu
