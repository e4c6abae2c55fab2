/*
 * Passes the gateway commands on to the core functions, together with the environment and the
 * shared gateway state, and returns their answers unchanged.
 */
#include "app/commands/gateway_commands.h"

#include "core/gateway/gateway_lifecycle.h"

namespace tamsu {

Result<Json> gateway_status(Application& app, CommandArgs const& args) {
    return gateway_status_core(*env_state(app), args.state<GatewayState>("state"));
}

Result<Json> set_gateway_config(Application& app, CommandArgs const& args) {
    // The port may be left out, and its absence is passed on as such.
    return set_gateway_config_core(env_state(app), args.state<GatewayState>("state"), args.flag("enabled"),
                                   args.flag("lan"), args.text("mode"), args.optional_u16("port"));
}

Result<Json> regenerate_gateway_token(Application& app, CommandArgs const& args) {
    return regenerate_gateway_token_core(*env_state(app), args.state<GatewayState>("state"));
}

} // namespace tamsu
