#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace tamsu::testing {

// Sets (or, with none, removes) an environment variable for one test and puts it back after.
class EnvOverride {
  public:
    EnvOverride(char const* name, std::optional<std::string> const& value) : m_name(name) {
        if (char const* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    EnvOverride(EnvOverride const&) = delete;
    EnvOverride& operator=(EnvOverride const&) = delete;
    ~EnvOverride() {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

  private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Sets the umask of the whole process while it lives.
class UmaskOverride {
  public:
    explicit UmaskOverride(mode_t mask) : m_old(::umask(mask)) {}
    UmaskOverride(UmaskOverride const&) = delete;
    UmaskOverride& operator=(UmaskOverride const&) = delete;
    ~UmaskOverride() { ::umask(m_old); }

  private:
    mode_t m_old;
};

} // namespace tamsu::testing
