#include "app/task_runtime.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace tamsu {
namespace {

TEST(TaskRuntime, from_the_exit_request_on_waiting_and_new_tasks_are_refused_not_run) {
    std::mutex lock;
    std::vector<std::pair<std::string, TaskStart>> calls;
    auto record = [&](std::string name) {
        return [&, name](std::uint64_t, TaskStart start) {
            std::lock_guard const guard(lock);
            calls.emplace_back(name, start);
        };
    };
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> running;
    {
        TaskRuntime runtime(1);
        runtime.spawn([&](std::uint64_t, TaskStart start) {
            running.set_value();
            released.wait();
            record("running")(0, start);
        });
        running.get_future().wait();
        runtime.spawn(record("waiting"));

        runtime.refuse_new_tasks();
        runtime.spawn(record("late"));
        release.set_value();
    }
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, TaskStart>>{{"waiting", TaskStart::Refused},
                                                                     {"late", TaskStart::Refused},
                                                                     {"running", TaskStart::Run}}));
}

// Polls `condition` for up to a generous bound; a hang fails the test rather than blocking it.
template <typename Condition> bool eventually(Condition condition) {
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(TaskRuntime, blocking_work_runs_at_once_beside_waiting_work_and_reuses_finished_threads) {
    TaskRuntime runtime(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<std::thread::id> first_thread;
    std::jthread const waiting([&] {
        (void)runtime.run_blocking<void>([&] {
            first_thread.set_value(std::this_thread::get_id());
            released.wait();
        });
    });
    // Lets the waiting work end before its caller is joined, however the test ends.
    struct Release {
        std::promise<void>& promise;
        ~Release() { promise.set_value(); }
    } const release_at_end{release};
    std::thread::id const waiting_thread = first_thread.get_future().get();

    // Work handed over while other work waits does not queue behind it.
    auto const second = runtime.run_blocking<std::thread::id>([] { return std::this_thread::get_id(); });
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*second, waiting_thread);

    // The thread that ran it is idle now, and the next work runs there rather than on a new one.
    ASSERT_TRUE(eventually([&] { return runtime.blocking_pool().idle_threads() == 1; }));
    auto const third = runtime.run_blocking<std::thread::id>([] { return std::this_thread::get_id(); });
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(*third, *second);
}

} // namespace
} // namespace tamsu
