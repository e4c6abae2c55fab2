#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tamsu {

// An error as the user or the caller sees it: a short lower-case text, "what failed: cause".
class Error {
  public:
    explicit Error(std::string text) : m_text(std::move(text)) {}

    std::string const& text() const { return m_text; }

    // A copy of this error with `prefix` put before its text, as a caller adds what it was doing.
    Error with_prefix(std::string_view prefix) const { return Error(std::string(prefix) + m_text); }

    bool operator==(Error const&) const = default;

  private:
    std::string m_text;
};

// The operating system's text for an errno value, as "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// An Error from the current errno.
Error last_os_error();

} // namespace tamsu
