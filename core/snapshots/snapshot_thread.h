#pragma once

#include "core/snapshots/snapshot_schedule.h"
#include "core/support/result.h"

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace tamsu {

// The "git-snapshot" thread: takes posted workspace folders and snapshots each once its requests
// have settled, one folder after the other; a failed snapshot is tried once more when the folder has
// been quiet again. Once no snapshot is pending, each folder that got a new snapshot is tidied,
// one after the other, until a request comes.
class SnapshotThread {
  public:
    using Snapshot = std::function<Result<bool>(std::filesystem::path const&, std::string_view message)>;
    using Tidy = std::function<Result<void>(std::filesystem::path const&)>;
    using Clock = SnapshotSchedule::Clock;

    // Starts the thread; throws std::system_error when it cannot be started.
    SnapshotThread(Snapshot snapshot, std::function<Clock::time_point()> clock = Clock::now, Tidy tidy = {});
    // Ends the thread after the snapshot it is taking, if any; pending folders are dropped.
    ~SnapshotThread();
    SnapshotThread(SnapshotThread const&) = delete;
    SnapshotThread& operator=(SnapshotThread const&) = delete;

    // Never blocks: the queue has no bound.
    void post(std::filesystem::path folder);

    // Snapshots `folder` every `period` as well, for changes no watcher reports, until
    // `end_rescans`; a folder already rescanned keeps its first period.
    void rescan_every(std::filesystem::path folder, Clock::duration period);
    void end_rescans(std::filesystem::path const& folder);

  private:
    struct Rescan {
        std::filesystem::path folder;
        Clock::duration period;
        Clock::time_point due;
    };

    void run();
    // Tidies the folders that got a snapshot since their last tidy while no request waits.
    void tidy_while_idle();
    // The rescans due at `now`, each moved on by its period; under the mutex.
    std::vector<std::filesystem::path> take_due_rescans(Clock::time_point now);
    Clock::duration rescan_wait(Clock::time_point now) const;

    Snapshot m_snapshot;
    std::function<Clock::time_point()> m_clock;
    Tidy m_tidy;
    // Only the thread's own: the folders to tidy, and those whose failed snapshot is tried again.
    std::vector<std::filesystem::path> m_untidy;
    std::vector<std::filesystem::path> m_retried;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::filesystem::path> m_queue;
    std::vector<Rescan> m_rescans;
    bool m_rescans_added = false;
    bool m_stopping = false;
    std::thread m_thread;
};

// Posts a workspace folder to the process's snapshot thread, starting it on the first post. Never
// blocks and never fails: when the thread could not be started the request is dropped.
void queue_snapshot_path(std::filesystem::path const& folder);

// How often a workspace with folders no watcher reports is snapshotted all the same: 60 s.
std::chrono::milliseconds unwatched_rescan_period();
// Tests shorten it; the value holds for the whole process and for rescans asked for later.
void set_unwatched_rescan_period(std::chrono::milliseconds period);

// The process's snapshot thread's rescans of a workspace folder, as `rescan_every` and
// `end_rescans` with `unwatched_rescan_period`.
void rescan_snapshot_path(std::filesystem::path const& folder);
void end_snapshot_rescans(std::filesystem::path const& folder);

} // namespace tamsu
