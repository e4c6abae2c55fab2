#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tamsu {

// Redacts an event stream as it passes, event by event: each event's data is JSON, redacted and
// written again on one line. What cannot be checked is dropped: an event whose data is no JSON, or
// one that grows past the bound, and any line that is no field of an event stream.
class EventStreamRedactor {
  public:
    explicit EventStreamRedactor(std::size_t max_event = 4 * 1024 * 1024) : m_max_event(max_event) {}

    // Takes the stream's next bytes; gives what may go on to the client now (the events they
    // completed).
    std::string take(std::string_view bytes);

  private:
    void take_line(std::string_view line, std::string& out);
    void end_event(std::string& out);

    std::size_t m_max_event;
    std::string m_line;
    // The event so far: its other fields as received, and its data lines joined.
    std::string m_fields;
    std::string m_data;
    bool m_has_data = false;
    bool m_too_large = false;
};

} // namespace tamsu
