/*
 * Gathers snapshot requests per folder and tells the caller how long to sleep and which folders
 * are then due. A folder is due once no request has come for `quiet_time`, or once `longest_delay`
 * has passed since its first one.
 */
#include "core/snapshots/snapshot_schedule.h"

#include <algorithm>

namespace tamsu {

namespace {

// One folder whether or not it is written with a trailing separator.
std::filesystem::path folder_key(std::filesystem::path const& folder) {
    auto key = folder.lexically_normal();
    // "/a/b/" has an empty file name and becomes "/a/b"; the root "/" has no relative part and
    // stays whole.
    if (!key.has_filename() && key.has_relative_path())
        key = key.parent_path();
    return key;
}

} // namespace

void SnapshotSchedule::request(std::filesystem::path const& folder, Clock::time_point now) {
    auto const key = folder_key(folder);
    auto const found = std::find_if(m_pending.begin(), m_pending.end(),
                                    [&](Pending const& entry) { return entry.folder == key; });
    // `first` stays as it was, so that steady changes cannot put the snapshot off beyond
    // `longest_delay`.
    if (found != m_pending.end())
        found->last = now;
    else
        m_pending.push_back({key, now, now});
}

SnapshotSchedule::Clock::duration SnapshotSchedule::wait(Clock::time_point now) const {
    Clock::duration shortest = idle_wait;
    for (auto const& entry : m_pending) {
        auto const quiet_left = std::max(Clock::duration::zero(), quiet_time - (now - entry.last));
        auto const delay_left = std::max(Clock::duration::zero(), longest_delay - (now - entry.first));
        shortest = std::min({shortest, quiet_left, delay_left});
    }
    return shortest;
}

std::vector<std::filesystem::path> SnapshotSchedule::take_due(Clock::time_point now) {
    std::vector<std::filesystem::path> due;
    std::erase_if(m_pending, [&](Pending const& entry) {
        if (now - entry.last < quiet_time && now - entry.first < longest_delay)
            return false;
        // Taking a folder removes its entry, so its next request starts both times afresh.
        due.push_back(entry.folder);
        return true;
    });
    return due;
}

} // namespace tamsu
