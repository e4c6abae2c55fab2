#include "app/task_runtime.h"

#include <exception>
#include <utility>

namespace tamsu {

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

void TaskRuntime::work(Worker& self) {
    while (true) {
        std::pair<std::uint64_t, Task> next;
        {
            std::unique_lock lock(m_lock);
            arrived(self);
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
        }
        next.second(next.first, TaskStart::Run);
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
