#include "app/terminals/terminal_deliveries.h"

#include "app/application.h"

#include <algorithm>
#include <sys/eventfd.h>

namespace tamsu {

namespace {

// While this many deliveries wait for the main loop, nothing more is delivered.
constexpr int deliveries_in_flight_limit = 2;
// While this many data deliveries wait for the page's emulator, nothing more is delivered: the
// emulator parses from a buffer of its own, which would otherwise grow as fast as we deliver.
constexpr std::size_t unparsed_limit = 4;
// A delivery the page has not acknowledged in this time counts as parsed, so that a terminal no
// page acknowledges (a closed or reloading pane, an old page) goes on at this pace.
constexpr auto unacknowledged_limit = std::chrono::seconds(1);

} // namespace

DeliveryProgress::DeliveryProgress() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void DeliveryProgress::page_parsed() {
    ++m_parsed;
    wake();
}

void DeliveryProgress::page_attached() {
    ++m_attachments;
    wake();
}

void DeliveryProgress::wake() {
    (void)::eventfd_write(m_wake.get(), 1);
}

TerminalDeliveries::TerminalDeliveries(Application const& app, std::shared_ptr<DeliveryProgress> progress)
    : m_app(app), m_progress(std::move(progress)) {}

void TerminalDeliveries::take_news() {
    eventfd_t ignored;
    (void)::eventfd_read(m_progress->wake_fd(), &ignored);
    std::uint64_t const attachments = m_progress->m_attachments.load();
    if (attachments != m_attachments_seen) {
        m_attachments_seen = attachments;
        m_unparsed.clear();
    }
    std::uint64_t const parsed = m_progress->m_parsed.exchange(0);
    m_unparsed.erase(m_unparsed.begin(),
                     m_unparsed.begin() +
                         static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(parsed, m_unparsed.size())));
}

bool TerminalDeliveries::page_takes_more(Clock::time_point now) {
    while (!m_unparsed.empty() && now - m_unparsed.front() >= unacknowledged_limit)
        m_unparsed.pop_front();
    return m_progress->m_in_flight < deliveries_in_flight_limit && m_unparsed.size() < unparsed_limit;
}

std::optional<TerminalDeliveries::Clock::time_point>
TerminalDeliveries::next_chance(Clock::time_point beat) const {
    if (m_progress->m_in_flight >= deliveries_in_flight_limit)
        return std::nullopt;
    if (m_unparsed.size() >= unparsed_limit)
        return std::max(beat, m_unparsed.front() + unacknowledged_limit);
    return beat;
}

void TerminalDeliveries::send_data(std::string const& event, std::string text, Clock::time_point now) {
    m_unparsed.push_back(now);
    send(event, std::move(text));
}

void TerminalDeliveries::send_end(std::string const& event) {
    send(event, nullptr);
}

// The loop runs what is posted in order, so the acknowledgement runs after the delivery has gone.
void TerminalDeliveries::send(std::string const& event, Json const& payload) {
    ++m_progress->m_in_flight;
    m_app.emit(event, payload);
    m_app.post([progress = m_progress] {
        --progress->m_in_flight;
        progress->wake();
    });
}

} // namespace tamsu
