/*
 * Feeds a SnapshotSchedule invented time points, so no test has to sleep. Requests go in with the
 * time they were made, and wait and take_due are then asked at later times; taking a folder
 * removes it from the schedule. Together the cases show two limits: three seconds after a folder's
 * last request, or thirty after its first, whichever comes sooner.
 */
#include "core/snapshots/snapshot_schedule.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using namespace std::chrono_literals;
using Clock = SnapshotSchedule::Clock;
using Paths = std::vector<std::filesystem::path>;

Clock::time_point const start{};

TEST(SnapshotSchedule, one_request_falls_due_after_three_quiet_seconds) {
    SnapshotSchedule schedule;
    EXPECT_EQ(schedule.wait(start), 3600s);

    schedule.request("/w", start);

    EXPECT_EQ(schedule.wait(start + 1s), 2s);
    EXPECT_EQ(schedule.take_due(start + 2999ms), Paths{});
    EXPECT_EQ(schedule.take_due(start + 3s), Paths{"/w"});
    EXPECT_TRUE(schedule.empty());
    EXPECT_EQ(schedule.wait(start + 3s), 3600s);
}

// A change every second for 40 s: one snapshot 30 s after the first change, then one 3 s after
// the last.
TEST(SnapshotSchedule, steady_changes_fall_due_thirty_seconds_after_the_first_and_three_after_the_last) {
    SnapshotSchedule schedule;
    std::vector<Clock::duration> snapshots_at;
    for (auto now = start; now <= start + 50s; now += 100ms) {
        auto const since = now - start;
        // The loop steps by 100 ms, so the remainder picks the 41 whole seconds from 0 to 40.
        if (since <= 40s && since % 1s == 0s)
            schedule.request("/w", now);
        if (!schedule.take_due(now).empty())
            snapshots_at.push_back(since);
    }
    // The request at 31 s opens a new series after the take at 30 s; its last request at 40 s
    // makes it due at 43 s.
    EXPECT_EQ(snapshots_at, (std::vector<Clock::duration>{30s, 43s}));
}

TEST(SnapshotSchedule, folders_fall_due_each_on_its_own_and_a_trailing_separator_is_the_same_folder) {
    SnapshotSchedule schedule;
    schedule.request("/a", start);
    schedule.request("/b/", start + 1s);
    schedule.request("/b", start + 2s);

    // /a is due at 3 s, but /b only at 5 s, since its second request restarted the three seconds.
    EXPECT_EQ(schedule.wait(start + 2s), 1s);
    EXPECT_EQ(schedule.take_due(start + 3s), Paths{"/a"});
    EXPECT_EQ(schedule.wait(start + 3s), 2s);
    EXPECT_EQ(schedule.take_due(start + 5s), Paths{"/b"});
}

TEST(SnapshotSchedule, the_wait_is_never_negative) {
    SnapshotSchedule schedule;
    schedule.request("/w", start);
    EXPECT_EQ(schedule.wait(start + 10s), 0s);
}

} // namespace
} // namespace tamsu
