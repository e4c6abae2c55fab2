#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu::platform {

// The desktop's proxy as child programs can use it: an "http://" or "https://" URL of host and
// port, and the hosts that bypass it, in the form NO_PROXY takes.
struct SystemProxy {
    std::string url;
    std::vector<std::string> bypass;

    bool operator==(SystemProxy const&) const = default;
};

// Asks the desktop's settings anew on every call; none when they name no HTTP or HTTPS proxy or
// cannot be read. Waits at most 2 seconds for an automatic configuration script (none after that:
// a direct connection); the abandoned lookup ends on its own thread.
std::optional<SystemProxy> system_proxy();

// The HTTP or HTTPS proxy URL of a proxy text such as "http=host:80;https=host:443" or
// "host:8080": the "https" entry first, then the "http" one, then a plain one.
std::optional<std::string> normalize_proxy_string(std::string_view text);

// The usable entries of a bypass text: "<local>" and wildcards other than a leading "*." are
// left out, and "*.example.org" becomes ".example.org".
std::vector<std::string> parse_proxy_bypass(std::string_view text);

} // namespace tamsu::platform
