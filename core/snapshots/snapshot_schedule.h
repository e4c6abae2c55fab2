#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

namespace tamsu {

// When the folders posted for a snapshot fall due: 3 s after a folder's last request, or at the
// latest 30 s after its first one since its previous snapshot. Only the snapshot thread uses it.
class SnapshotSchedule {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds quiet_time{3};
    static constexpr std::chrono::seconds longest_delay{30};
    static constexpr std::chrono::seconds idle_wait{3600};

    void request(std::filesystem::path const& folder, Clock::time_point now);
    // How long until the next folder falls due; the idle wait when none is pending.
    Clock::duration wait(Clock::time_point now) const;
    // The folders due at `now`, in the order they were first requested; they leave the schedule.
    std::vector<std::filesystem::path> take_due(Clock::time_point now);

    bool empty() const { return m_pending.empty(); }

  private:
    struct Pending {
        std::filesystem::path folder;
        Clock::time_point first;
        Clock::time_point last;
    };

    std::vector<Pending> m_pending;
};

} // namespace tamsu
