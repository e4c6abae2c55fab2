#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "tamsu/platform/system_proxy.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tamsu {

// How child programs reach the network, as stored in runtime/proxy.txt: mode "none", "system" or
// "custom", and the URL (empty unless the mode is "custom").
struct ProxyMode {
    std::string mode;
    std::string url;

    bool operator==(ProxyMode const&) const = default;
};

using EnvPairs = std::vector<std::pair<std::string, std::string>>;

// runtime/proxy.txt under the app data folder.
std::filesystem::path proxy_setting_path(std::filesystem::path const& app_data_dir);

// The stored setting; a missing, unreadable or unrecognised file reads as "system".
ProxyMode read_proxy_setting(std::filesystem::path const& app_data_dir);

// The proxy URL in force for the setting now, if any.
std::optional<std::string> effective_proxy(ProxyMode const& setting);

// The variables to set on a child's environment, in order, after its other variables.
EnvPairs proxy_env_pairs(ProxyMode const& setting);

// The desktop's proxy, asked at most once: callers that need both the variables and the
// effective proxy wait for an automatic configuration script only once.
class DesktopProxy {
  public:
    std::optional<platform::SystemProxy> const& get();

  private:
    std::optional<std::optional<platform::SystemProxy>> m_found;
};

std::optional<std::string> effective_proxy(ProxyMode const& setting, DesktopProxy& desktop);
EnvPairs proxy_env_pairs(ProxyMode const& setting, DesktopProxy& desktop);

// What a launch of the agent server applies: the variables for its environment and the
// effective proxy it records (empty for none). Worked out before the runtime lock is taken, since
// finding the desktop's proxy may wait for a configuration script.
struct LaunchProxy {
    EnvPairs env_pairs;
    std::string effective;
};

LaunchProxy resolve_launch_proxy(AppEnv const& env);

// The variables that hand a proxy found in the desktop's settings to a child.
EnvPairs system_proxy_env_pairs(platform::SystemProxy const& proxy);

// proxy_env_pairs of the stored setting.
EnvPairs child_proxy_env(AppEnv const& env);

// The effective proxy that the agent server was last launched with in this process: none before
// the first launch, the empty text for a launch without a proxy.
class LaunchedProxy {
  public:
    void record(std::string proxy);
    std::optional<std::string> get() const;

  private:
    mutable std::mutex m_mutex;
    std::optional<std::string> m_proxy;
};

LaunchedProxy& launched_proxy();

// Called by every launch of the agent server, before the spawn.
void record_launched_proxy(std::string proxy);

// The object that get_proxy_setting answers: mode, url, effective (null when none) and
// restartNeeded, in that order.
Json proxy_setting_view(AppEnv const& env);
Json proxy_setting_view(AppEnv const& env, LaunchedProxy const& launched);

} // namespace tamsu
