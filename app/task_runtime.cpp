#include "app/task_runtime.h"

#include <chrono>
#include <exception>
#include <utility>

namespace tamsu {

namespace {

// How long a worker that has just run a task looks for the next before it sleeps: about two short
// commands' time. Answered callers often send the next call at once (a notebook's run of cells, an
// agent's tool calls), and a sleeping worker woken for it costs that call tens of microseconds.
constexpr std::chrono::microseconds look_before_sleep{300};

} // namespace

std::size_t TaskRuntime::default_worker_count() {
    // Task bodies wait on their blocking work, so a few more workers than cores keep the
    // queue moving while some wait.
    return std::max<std::size_t>(4, 2 * std::thread::hardware_concurrency());
}

thread_local TaskRuntime::Worker* TaskRuntime::t_current = nullptr;

TaskRuntime::TaskRuntime(std::size_t workers) : m_wake_slots(workers) {
    for (Worker& slot : m_wake_slots) {
        slot.runtime = this;
        m_workers.emplace_back([this, &slot] {
            t_current = &slot;
            work(slot);
        });
    }
}

TaskRuntime::~TaskRuntime() {
    {
        std::lock_guard const guard(m_lock);
        m_stopping = true;
        for (Worker* idle : std::exchange(m_idle, {})) {
            idle->woken = true;
            idle->wake.notify_one();
        }
    }
    m_workers.clear();
}

std::uint64_t TaskRuntime::next_id() {
    std::lock_guard const guard(m_lock);
    return ++m_last_id;
}

std::uint64_t TaskRuntime::spawn(Task task) {
    std::uint64_t id;
    Worker* idle = nullptr;
    bool refused;
    {
        std::lock_guard const guard(m_lock);
        id = ++m_last_id;
        refused = m_refusing;
        if (!refused) {
            m_queue.emplace_back(id, std::move(task));
            m_queued.store(m_queue.size(), std::memory_order_release);
            if (m_queue.size() > m_coming && !m_idle.empty()) {
                idle = m_idle.back();
                m_idle.pop_back();
                idle->woken = true;
                idle->coming = true;
                ++m_coming;
            }
        }
    }
    // Woken after the lock is let go: woken under it, the worker would at once wait for it again,
    // one more sleep and wake-up per task.
    if (idle)
        idle->wake.notify_one();
    if (refused)
        task(id, TaskStart::Refused);
    return id;
}

std::size_t TaskRuntime::idle_workers() {
    std::lock_guard const guard(m_lock);
    return m_idle.size();
}

void TaskRuntime::refuse_new_tasks() {
    std::deque<std::pair<std::uint64_t, Task>> unstarted;
    {
        std::lock_guard const guard(m_lock);
        m_refusing = true;
        unstarted.swap(m_queue);
        m_queued.store(0, std::memory_order_release);
    }
    for (auto& [id, task] : unstarted)
        task(id, TaskStart::Refused);
}

void TaskRuntime::finishing() {
    Worker* const self = t_current;
    if (!self || self->runtime != this)
        return;
    std::lock_guard const guard(m_lock);
    if (!self->coming) {
        self->coming = true;
        ++m_coming;
    }
}

void TaskRuntime::arrived(Worker& self) {
    if (self.coming) {
        self.coming = false;
        --m_coming;
    }
}

void TaskRuntime::look_before_sleeping(Worker& self, std::unique_lock<std::mutex>& lock) {
    m_looking = true;
    self.coming = true;
    ++m_coming;
    lock.unlock();
    auto const until = std::chrono::steady_clock::now() + look_before_sleep;
    // Yielding, so that on a busy processor the thread a task waits for runs first.
    while (m_queued.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    lock.lock();
    m_looking = false;
    arrived(self);
}

void TaskRuntime::work(Worker& self) {
    bool ran = false;
    while (true) {
        std::pair<std::uint64_t, Task> next;
        {
            std::unique_lock lock(m_lock);
            arrived(self);
            if (ran && !m_stopping && m_queue.empty() && !m_looking)
                look_before_sleeping(self, lock);
            while (!m_stopping && m_queue.empty()) {
                self.woken = false;
                m_idle.push_back(&self);
                self.wake.wait(lock, [&self] { return self.woken; });
                arrived(self);
            }
            if (m_queue.empty())
                return;
            next = std::move(m_queue.front());
            m_queue.pop_front();
            m_queued.store(m_queue.size(), std::memory_order_release);
        }
        next.second(next.first, TaskStart::Run);
        ran = true;
    }
}

Error TaskRuntime::panic_error(std::uint64_t task_id, std::exception_ptr exception) {
    std::string const prefix = "task " + std::to_string(task_id) + " panicked";
    try {
        std::rethrow_exception(std::move(exception));
    } catch (std::exception const& thrown) {
        return Error(prefix + " with message \"" + thrown.what() + "\"");
    } catch (...) {
        return Error(prefix);
    }
}

} // namespace tamsu
