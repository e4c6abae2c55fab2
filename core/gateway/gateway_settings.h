#pragma once

#include "core/environment/app_env.h"
#include "core/support/result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// The contents of runtime/gateway.txt.
struct GatewaySettings {
    std::string mode = "full";
    // The file held no readable mode line (torn, or edited by hand): it is read as read-only, so
    // that a damaged file never grants more than it may have said.
    bool mode_unreadable = false;
    std::string token;
    // Where the running gateway listens: a record, never used to choose a port.
    std::optional<std::uint16_t> port;
    // The port the user chose.
    std::optional<std::uint16_t> preferred_port;
    // The port the gateway last chose itself, taken again while it is free so that a copied
    // address keeps working; kept across stops.
    std::optional<std::uint16_t> last_port;
    bool enabled = false;
    bool lan = false;

    bool operator==(GatewaySettings const&) const = default;
};

inline constexpr std::string_view gateway_modes_text = "full, read-only";

// "full" or "read-only"; any other text is refused with the modes there are.
Result<std::string> parse_gateway_mode(std::string_view text);

GatewaySettings parse_gateway_settings(std::string_view text);
std::string format_gateway_settings(GatewaySettings const& settings);

// A missing or unreadable file gives the defaults.
GatewaySettings read_gateway_settings(AppEnv const& env);

// Reads, changes and writes the file under one lock, so that two changes never undo each other.
// The file holds the token: it is replaced whole, through a temporary file, readable by the user
// alone. Gives the settings written.
Result<GatewaySettings> update_gateway_settings(AppEnv const& env,
                                                std::function<void(GatewaySettings&)> const& change);

} // namespace tamsu
