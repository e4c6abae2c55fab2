#pragma once

#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <deque>
#include <optional>
#include <string>

namespace tamsu::testing {

// A session without any proxy, whatever this machine's settings: every proxy variable that we or
// libproxy read is removed (libproxy takes http_proxy and its kin itself), and the desktop's
// settings come from an empty in-memory GSettings store and an empty configuration folder (where
// libproxy's GNOME and KDE plugins are installed, they read those). A test then sets just the
// variables it needs.
class NoDesktopProxy {
  public:
    NoDesktopProxy() {
        for (char const* name :
             {"HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy", "NO_PROXY",
              "no_proxy", "FTP_PROXY", "ftp_proxy", "_PX_DEBUG_PACURL"})
            m_overrides.emplace_back(name, std::nullopt);
        m_overrides.emplace_back("GSETTINGS_BACKEND", "memory");
        m_overrides.emplace_back("XDG_CONFIG_HOME", m_config_home.path().string());
    }

  private:
    TempDir m_config_home;
    std::deque<EnvOverride> m_overrides;
};

} // namespace tamsu::testing
