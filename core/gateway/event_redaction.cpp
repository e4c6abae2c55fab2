/*
 * Cuts incoming bytes into lines, gathers the lines into an event and writes the event out with
 * redacted data once a blank line ends it. Unfinished lines and events stay in the members between
 * calls, so one object serves one stream and needs its bytes in order.
 */
#include "core/gateway/event_redaction.h"

#include "core/gateway/json_redactor.h"

namespace tamsu {

std::string EventStreamRedactor::take(std::string_view bytes) {
    std::string out;
    while (!bytes.empty()) {
        std::size_t const end = bytes.find('\n');
        std::string_view const piece = bytes.substr(0, end);
        if (!m_too_large && m_line.size() + piece.size() + m_fields.size() + m_data.size() > m_max_event) {
            m_too_large = true;
            m_line.clear();
        }
        if (!m_too_large)
            m_line.append(piece);
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
        std::string line = std::move(m_line);
        m_line.clear();
        // Lines may end in CRLF; a leftover carriage return would keep a blank line from ending
        // its event.
        if (line.ends_with('\r'))
            line.pop_back();
        take_line(line, out);
    }
    return out;
}

void EventStreamRedactor::take_line(std::string_view line, std::string& out) {
    if (line.empty())
        return end_event(out);
    if (m_too_large)
        return;
    if (line.starts_with(':')) {
        // A comment keeps the connection alive; it says nothing.
        out += ":\n\n";
        return;
    }
    std::string_view const field = line.substr(0, line.find(':'));
    std::string_view value = field.size() < line.size() ? line.substr(field.size() + 1) : std::string_view();
    if (value.starts_with(' '))
        value.remove_prefix(1);
    if (field == "data") {
        // The flag, not the text, tells whether a data line came before, since the first may be
        // empty: "data:" then "data: 1" joins to "\n1".
        if (m_has_data)
            m_data += '\n';
        m_data += value;
        m_has_data = true;
    } else if (field == "event" || field == "id" || field == "retry") {
        m_fields += std::string(field) + ": " + std::string(value) + "\n";
    }
}

void EventStreamRedactor::end_event(std::string& out) {
    if (!m_too_large && m_has_data) {
        // Without a redacted value the event's other fields are dropped with it.
        if (auto const value = redacted_json(m_data))
            out += m_fields + "data: " + *value + "\n\n";
    } else if (!m_too_large && !m_fields.empty()) {
        out += m_fields + "\n";
    }
    m_fields.clear();
    m_data.clear();
    m_has_data = false;
    m_too_large = false;
}

} // namespace tamsu
