#pragma once

#include "app/application.h"
#include "app/managed_states.h"
#include "app/preview_connections.h"
#include "core/support/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The loopback HTTP server that lets the web view load workspace files by address, with byte
// ranges. It starts at the first address handed out and runs until the process ends.

struct PreviewServerSlot {
    std::uint16_t port = 0;
    // The secret that each root's token is drawn from; it never appears in an address.
    std::string token;
};

// Starts the server unless it runs; gives its port and secret. The limits count for a server that
// this call starts.
Result<PreviewServerSlot> ensure_preview_server(Application const& app, PreviewState& state,
                                                PreviewLimits const& limits = {});

// The address of a file of a root scope ("workspace" when none).
Result<std::string> root_preview_url(Application const& app, PreviewState& state, std::string_view path,
                                     std::optional<std::string> const& root);

// The address of a file of a known workspace folder of a detached viewer window.
Result<std::string> detached_preview_url(Application const& app, PreviewState& state,
                                         std::string_view directory, std::string_view path);

} // namespace tamsu
