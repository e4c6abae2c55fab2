#include "app/task_runtime.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <memory>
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

TEST(TaskRuntime, tasks_spawned_from_many_threads_and_from_finishing_tasks_all_run) {
    constexpr int spawners = 8;
    constexpr int tasks_each = 300;
    std::atomic<int> ran = 0;
    TaskRuntime runtime(3);
    {
        std::vector<std::jthread> threads;
        for (int spawner = 0; spawner < spawners; ++spawner) {
            threads.emplace_back([&] {
                for (int task = 0; task < tasks_each; ++task) {
                    runtime.spawn([&, task](std::uint64_t, TaskStart) {
                        ++ran;
                        if (task % 3 != 0)
                            return;
                        // As an answer does: the next task arrives while this worker is finishing.
                        runtime.finishing();
                        runtime.spawn([&](std::uint64_t, TaskStart) { ++ran; });
                    });
                }
                // Said outside a worker it changes nothing.
                runtime.finishing();
            });
        }
    }
    int const expected = spawners * tasks_each + spawners * ((tasks_each + 2) / 3);
    ASSERT_TRUE(eventually([&] { return ran == expected; })) << ran << " of " << expected << " ran";

    // Whatever the burst left counted, a task spawned while every worker sleeps still runs.
    for (int task = 0; task < 20; ++task) {
        auto done = std::make_shared<std::promise<void>>();
        runtime.spawn([done](std::uint64_t, TaskStart) { done->set_value(); });
        ASSERT_EQ(done->get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
}

TEST(TaskRuntime, a_finishing_worker_takes_the_next_task_and_one_more_wakes_another) {
    std::promise<std::pair<std::thread::id, std::thread::id>> threads;
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    std::atomic<int> met = 0;
    // Declared last, so that its workers are joined before what their tasks use goes.
    TaskRuntime runtime(2);

    // A worker still on its way to sleep looks at the queue whatever it holds.
    ASSERT_TRUE(eventually([&] { return runtime.idle_workers() == 2; }));
    // The next task spawned by a finishing task is left for its worker: no other looks at it.
    runtime.spawn([&](std::uint64_t, TaskStart) {
        auto const finishing_thread = std::this_thread::get_id();
        runtime.finishing();
        runtime.spawn([&, finishing_thread](std::uint64_t, TaskStart) {
            threads.set_value({finishing_thread, std::this_thread::get_id()});
        });
    });
    auto const [finishing_thread, next_thread] = threads.get_future().get();
    EXPECT_EQ(next_thread, finishing_thread);

    // Two tasks spawned then need two workers: they run only if both run at once.
    auto const meet = [&](std::uint64_t, TaskStart) {
        std::unique_lock guard(lock);
        ++started;
        changed.notify_all();
        if (changed.wait_for(guard, std::chrono::seconds(30), [&] { return started == 2; }))
            ++met;
    };
    runtime.spawn([&](std::uint64_t, TaskStart) {
        runtime.finishing();
        runtime.spawn(meet);
        runtime.spawn(meet);
    });
    EXPECT_TRUE(eventually([&] { return met == 2; }));
}

TEST(TaskRuntime, calls_sent_as_soon_as_the_last_is_answered_all_run_and_two_at_once_meet) {
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    std::atomic<int> met = 0;
    TaskRuntime runtime(2);
    auto const meet = [&](std::uint64_t, TaskStart) {
        std::unique_lock guard(lock);
        ++started;
        changed.notify_all();
        if (changed.wait_for(guard, std::chrono::seconds(30), [&] { return started % 2 == 0; }))
            ++met;
    };
    // Each call follows its answer at once, as a caller that waits for it sends the next: the worker
    // that answered may still be looking for work, and a pair needs one more woken beside it.
    for (int call = 0; call < 200; ++call) {
        auto answered = std::make_shared<std::promise<void>>();
        auto answer = answered->get_future();
        runtime.spawn([answered](std::uint64_t, TaskStart) { answered->set_value(); });
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "call " << call;
        if (call % 20 == 0) {
            int const before = met;
            runtime.spawn(meet);
            runtime.spawn(meet);
            ASSERT_TRUE(eventually([&] { return met == before + 2; })) << "pair after call " << call;
        }
    }
}

} // namespace
} // namespace tamsu
