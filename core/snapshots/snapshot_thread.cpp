/*
 * One background thread snapshots folders that reach it from two places: a queue filled by callers
 * and a list of periodic rescans. Queued folders pass through a `SnapshotSchedule` local to `run`,
 * rescans skip it, and both end in one list of due folders worked off in turn. The mutex guards
 * the queue, the rescans and the two flags; it is released before a snapshot or tidy runs, so
 * callers do not wait for git. The free functions at the end forward to one instance shared by the
 * process.
 */
#include "core/snapshots/snapshot_thread.h"

#include "core/snapshots/git_snapshot.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <pthread.h>
#include <system_error>

namespace tamsu {

namespace {

constexpr std::string_view thread_message = "Snapshot workspace changes";

std::atomic<std::chrono::milliseconds::rep> rescan_period_ms{60'000};

} // namespace

// `m_thread` is declared last in the class, so every member `run` uses is built before the thread
// starts.
SnapshotThread::SnapshotThread(Snapshot snapshot, std::function<Clock::time_point()> clock, Tidy tidy)
    : m_snapshot(std::move(snapshot)), m_clock(std::move(clock)), m_tidy(std::move(tidy)),
      m_thread([this] { run(); }) {}

SnapshotThread::~SnapshotThread() {
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so the thread cannot check the flag, miss the notification and then
        // sleep on.
        m_stopping = true;
    }
    m_posted.notify_one();
    // The flag is read at the start of a round and between tidies, so folders already taken as due
    // are still snapshotted first.
    m_thread.join();
}

void SnapshotThread::post(std::filesystem::path folder) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(folder));
    }
    m_posted.notify_one();
}

void SnapshotThread::rescan_every(std::filesystem::path folder, Clock::duration period) {
    {
        std::lock_guard lock(m_mutex);
        // Repeated calls must not push the due time back, or frequent ones would keep the rescan
        // from ever running.
        for (auto const& rescan : m_rescans) {
            if (rescan.folder == folder)
                return;
        }
        m_rescans.push_back({std::move(folder), period, m_clock() + period});
        // Without this flag the wait's predicate stays false and the thread sleeps on with its old
        // timeout: a 60 s rescan added during the 3600 s idle wait would start an hour late.
        m_rescans_added = true;
    }
    m_posted.notify_one();
}

// Needs no notification: at worst the thread wakes at the old due time and finds nothing to do.
void SnapshotThread::end_rescans(std::filesystem::path const& folder) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_rescans, [&](Rescan const& rescan) { return rescan.folder == folder; });
}

std::vector<std::filesystem::path> SnapshotThread::take_due_rescans(Clock::time_point now) {
    std::vector<std::filesystem::path> due;
    for (auto& rescan : m_rescans) {
        if (rescan.due > now)
            continue;
        due.push_back(rescan.folder);
        // Counted from `now`, not from the old due time, so missed periods do not pile up: with a
        // period of 60 s, a rescan due at 60 s but taken at 200 s is next due at 260 s.
        rescan.due = now + rescan.period;
    }
    return due;
}

// Called with the mutex held. An overdue rescan gives zero; with no rescans the maximum lets the
// schedule's wait win in `run`.
SnapshotThread::Clock::duration SnapshotThread::rescan_wait(Clock::time_point now) const {
    auto wait = Clock::duration::max();
    for (auto const& rescan : m_rescans)
        wait = std::min(wait, std::max(rescan.due - now, Clock::duration::zero()));
    return wait;
}

void SnapshotThread::run() {
    pthread_setname_np(pthread_self(), "git-snapshot");
    SnapshotSchedule schedule;
    while (true) {
        std::vector<std::filesystem::path> rescans;
        {
            std::unique_lock lock(m_mutex);
            auto const now = m_clock();
            // A rescan asked for meanwhile may fall due before the wait would end.
            m_posted.wait_for(lock, std::min(schedule.wait(now), rescan_wait(now)),
                              [&] { return m_stopping || !m_queue.empty() || m_rescans_added; });
            m_rescans_added = false;
            if (m_stopping)
                return;
            // Each request gets its time as it is taken from the queue, so a change made during a
            // snapshot counts after it.
            for (; !m_queue.empty(); m_queue.pop_front())
                schedule.request(m_queue.front(), m_clock());
            rescans = take_due_rescans(m_clock());
        }
        auto due = schedule.take_due(m_clock());
        // A folder due both ways is snapshotted once. One whose request is not yet due keeps that
        // request and is snapshotted again later.
        for (auto& folder : rescans) {
            if (std::find(due.begin(), due.end(), folder) == due.end())
                due.push_back(std::move(folder));
        }
        for (auto const& folder : due) {
            auto committed = m_snapshot(folder, thread_message);
            // Most failures come from files that changed while git read them: the folder is tried
            // again once it has been quiet, but only once, so that a lasting failure asks nothing.
            bool const retried = std::erase(m_retried, folder) > 0;
            if (!committed) {
                std::fprintf(stderr, "workspace git snapshot skipped: %s\n",
                             committed.error().text().c_str());
                // The first failure records the folder and requests it again; the second finds the
                // record, just erased, and stops. A later request starts afresh.
                if (!retried) {
                    m_retried.push_back(folder);
                    schedule.request(folder, m_clock());
                }
            } else if (*committed && std::find(m_untidy.begin(), m_untidy.end(), folder) == m_untidy.end()) {
                m_untidy.push_back(folder);
            }
        }
        if (schedule.empty())
            tidy_while_idle();
    }
}

// Does nothing without a tidy function. An early return leaves the remaining folders for the next
// idle moment.
void SnapshotThread::tidy_while_idle() {
    while (m_tidy && !m_untidy.empty()) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping || !m_queue.empty())
                return;
        }
        auto const folder = m_untidy.front();
        // Removed before the tidy, so a folder that fails waits for its next new snapshot instead
        // of looping here.
        m_untidy.erase(m_untidy.begin());
        if (auto tidied = m_tidy(folder); !tidied)
            std::fprintf(stderr, "workspace snapshot: could not pack the repository of %s: %s\n",
                         folder.c_str(), tidied.error().text().c_str());
    }
}

namespace {

// Started once, on the first request, and kept until the process ends.
SnapshotThread* process_snapshot_thread() {
    // Concurrent first callers wait for this one initialisation. A null result is kept too, so a
    // failed start is not attempted again.
    static SnapshotThread* const thread = []() -> SnapshotThread* {
        try {
            return new SnapshotThread(snapshot_workspace, SnapshotThread::Clock::now,
                                      tidy_snapshot_repository);
        } catch (std::system_error const& failure) {
            std::fprintf(stderr, "workspace snapshot: could not start snapshot thread: %s\n", failure.what());
            return nullptr;
        }
    }();
    return thread;
}

} // namespace

std::chrono::milliseconds unwatched_rescan_period() {
    return std::chrono::milliseconds(rescan_period_ms.load());
}

void set_unwatched_rescan_period(std::chrono::milliseconds period) {
    rescan_period_ms.store(period.count());
}

void queue_snapshot_path(std::filesystem::path const& folder) {
    if (auto* thread = process_snapshot_thread())
        thread->post(folder);
}

void rescan_snapshot_path(std::filesystem::path const& folder) {
    if (auto* thread = process_snapshot_thread())
        thread->rescan_every(folder, unwatched_rescan_period());
}

void end_snapshot_rescans(std::filesystem::path const& folder) {
    if (auto* thread = process_snapshot_thread())
        thread->end_rescans(folder);
}

} // namespace tamsu
