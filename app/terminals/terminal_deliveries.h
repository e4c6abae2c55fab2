#pragma once

#include "core/support/json.h"
#include "core/support/unique_fd.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace tamsu {

class Application;

// What the main loop and the page tell a terminal's reader about the output it delivered; each
// piece of news wakes the reader.
class DeliveryProgress {
  public:
    DeliveryProgress();

    int wake_fd() const { return m_wake.get(); }
    // The page's emulator has parsed one data delivery.
    void page_parsed();
    // A page (again) shows the terminal, after a reload: what was sent before will never be
    // acknowledged.
    void page_attached();

  private:
    friend class TerminalDeliveries;
    void wake();

    UniqueFd m_wake;
    // Handed to the main loop and not yet passed on by it.
    std::atomic<int> m_in_flight = 0;
    std::atomic<std::uint64_t> m_parsed = 0;
    std::atomic<std::uint64_t> m_attachments = 0;
};

// Hands one terminal's output to the page, only as fast as the main loop passes it on and the
// page's emulator parses it.
class TerminalDeliveries {
  public:
    using Clock = std::chrono::steady_clock;

    TerminalDeliveries(Application const& app, std::shared_ptr<DeliveryProgress> progress);

    int wake_fd() const { return m_progress->wake_fd(); }
    // Takes in what the main loop and the page said since the last wake.
    void take_news();
    // Whether one more data delivery may go now.
    bool page_takes_more(Clock::time_point now);
    // When a delivery may go at the earliest, given the beat; none while the main loop is behind,
    // which wakes the reader when it catches up.
    std::optional<Clock::time_point> next_chance(Clock::time_point beat) const;

    // The page's script is made on this thread, not on the main loop.
    void send_data(std::string const& event, std::string text, Clock::time_point now);
    void send_end(std::string const& event);

  private:
    void send(std::string const& event, Json const& payload);

    Application const& m_app;
    std::shared_ptr<DeliveryProgress> m_progress;
    // When each data delivery the page has not yet parsed was sent, oldest first.
    std::deque<Clock::time_point> m_unparsed;
    std::uint64_t m_attachments_seen = 0;
};

} // namespace tamsu
