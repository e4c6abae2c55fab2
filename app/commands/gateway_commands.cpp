#include "app/commands/gateway_commands.h"

#include "core/gateway/gateway_lifecycle.h"

namespace tamsu {

Result<Json> gateway_status(Application& app, CommandArgs const&) {
    return gateway_status_core(*env_state(app), *app.states().get<GatewayState>());
}

Result<Json> set_gateway_config(Application& app, CommandArgs const& args) {
    return set_gateway_config_core(env_state(app), *app.states().get<GatewayState>(), args.flag("enabled"),
                                   args.flag("lan"), args.text("mode"), args.optional_u16("port"));
}

Result<Json> regenerate_gateway_token(Application& app, CommandArgs const&) {
    return regenerate_gateway_token_core(*env_state(app), *app.states().get<GatewayState>());
}

} // namespace tamsu
