#pragma once

#include "core/gateway/gateway_settings.h"
#include "core/gateway/gateway_state.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// Whether, where and with which token the gateway listens, and its start, rebind and stop.

// Binds (host by lan: all IPv4 interfaces or loopback) and starts the accept thread, after
// stopping a running gateway. A given port is bound exactly; without one 4098, else any free
// port. Gives the bound port.
Result<std::uint16_t> start_gateway(EnvState const& env, GatewayState& state, GatewaySettings const& settings,
                                    std::optional<std::uint16_t> port);

// Closes the listener and waits for the accept thread, so that the port is free on return; open
// event relays end. Other connections finish their one request.
void stop_gateway(AppEnv const& env, GatewayState& state);

// At exit: stops the gateway for good; later starts fail.
void close_gateway(AppEnv const& env, GatewayState& state);

// At launch: starts when enabled and a token is set; a failure leaves it stopped, unreported.
void start_gateway_if_enabled(EnvState const& env, GatewayState& state);

// The dotted form of the address the system would send from (host byte order), as the address
// other devices reach the gateway at; none for a loopback or unset (0.x) address.
std::optional<std::string> lan_address_of(std::uint32_t address);

// The status as the front end sees it.
Json gateway_status_core(AppEnv const& env, GatewayState& state);
Result<Json> set_gateway_config_core(EnvState const& env, GatewayState& state, bool enabled, bool lan,
                                     std::string_view mode, std::optional<std::uint16_t> port);
Result<Json> regenerate_gateway_token_core(AppEnv const& env, GatewayState& state);

} // namespace tamsu
