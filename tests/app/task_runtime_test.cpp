#include "app/task_runtime.h"

#include <future>
#include <gtest/gtest.h>
#include <mutex>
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

} // namespace
} // namespace tamsu
