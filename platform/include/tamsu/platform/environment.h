#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu::platform {

// A set of environment variables for a child process, kept apart from our own.
class Environment {
  public:
    Environment() = default;

    // A copy of this process's environment.
    static Environment current();

    std::optional<std::string> get(std::string_view name) const;
    void set(std::string name, std::string value);
    void unset(std::string_view name);

    // "NAME=value" entries, as a child process receives them.
    std::vector<std::string> entries() const;

  private:
    std::map<std::string, std::string, std::less<>> m_variables;
};

} // namespace tamsu::platform
