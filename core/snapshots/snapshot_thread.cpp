#include "core/snapshots/snapshot_thread.h"

#include "core/snapshots/git_snapshot.h"

#include <cstdio>
#include <memory>
#include <pthread.h>
#include <system_error>

namespace tamsu {

namespace {

constexpr std::string_view thread_message = "Snapshot workspace changes";

} // namespace

SnapshotThread::SnapshotThread(Snapshot snapshot, std::function<Clock::time_point()> clock)
    : m_snapshot(std::move(snapshot)), m_clock(std::move(clock)), m_thread([this] { run(); }) {}

SnapshotThread::~SnapshotThread() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_posted.notify_one();
    m_thread.join();
}

void SnapshotThread::post(std::filesystem::path folder) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(folder));
    }
    m_posted.notify_one();
}

void SnapshotThread::run() {
    pthread_setname_np(pthread_self(), "git-snapshot");
    SnapshotSchedule schedule;
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            m_posted.wait_for(lock, schedule.wait(m_clock()), [&] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            // Each request gets its time as it is taken from the queue, so a change made during a
            // snapshot counts after it.
            for (; !m_queue.empty(); m_queue.pop_front())
                schedule.request(m_queue.front(), m_clock());
        }
        for (auto const& folder : schedule.take_due(m_clock())) {
            if (auto committed = m_snapshot(folder, thread_message); !committed)
                std::fprintf(stderr, "workspace git snapshot skipped: %s\n",
                             committed.error().text().c_str());
        }
    }
}

void queue_snapshot_path(std::filesystem::path const& folder) {
    // Started once, on the first request, and kept until the process ends.
    static SnapshotThread* const thread = []() -> SnapshotThread* {
        try {
            return new SnapshotThread(snapshot_workspace);
        } catch (std::system_error const& failure) {
            std::fprintf(stderr, "workspace snapshot: could not start snapshot thread: %s\n", failure.what());
            return nullptr;
        }
    }();
    if (thread)
        thread->post(folder);
}

} // namespace tamsu
