#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tamsu {

// The gateway's shared state: what it needs of the application, given when the state is made.
struct GatewayState {
    // The embedded front-end file for a URL path as (bytes, content type), as a window would get it.
    std::function<std::optional<std::pair<std::string, std::string>>(std::string_view path)> asset_lookup;
    // Tells every window that the gateway created or deleted a session.
    std::function<void()> sessions_changed;
    // Guards the running gateway, which its own code adds.
    std::mutex lock;
};

} // namespace tamsu
