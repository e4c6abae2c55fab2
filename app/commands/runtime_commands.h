#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// The front end's handles on the agent server: start, restart, stop, its state, its password and
// the proxy it reaches the network through.
Result<Json> start_runtime(Application& app, CommandArgs const& args);
Result<Json> restart_runtime(Application& app, CommandArgs const& args);
Result<Json> stop_runtime(Application& app, CommandArgs const& args);
Result<Json> runtime_started_at(Application& app, CommandArgs const& args);
Result<Json> runtime_failure(Application& app, CommandArgs const& args);
Result<Json> runtime_password(Application& app, CommandArgs const& args);
Result<Json> take_config_quarantine_notice(Application& app, CommandArgs const& args);
Result<Json> get_proxy_setting(Application& app, CommandArgs const& args);
Result<Json> set_proxy_setting(Application& app, CommandArgs const& args);

// Stores the proxy setting and relaunches a running server with it: the server's new base URL,
// or the setting file's path when no server runs.
Result<std::string> write_proxy_setting(EnvState const& env, std::string_view mode, std::string_view url);

} // namespace tamsu
