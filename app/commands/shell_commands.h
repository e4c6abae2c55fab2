#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// Commands whose whole work is one call into a subsystem.
Result<Json> log_debug(Application& app, CommandArgs const& args);
Result<Json> open_url(Application& app, CommandArgs const& args);
Result<Json> fetch_web_image(Application& app, CommandArgs const& args);
Result<Json> acp_server_script(Application& app, CommandArgs const& args);
Result<Json> detect_commands(Application& app, CommandArgs const& args);

// Opens an http or https address in the default browser.
Result<void> open_external_url(std::string const& url);

// The script that runs the ACP server, shipped with the program; none when it is missing.
std::optional<std::filesystem::path> acp_server_script_path(AppEnv const& env);

} // namespace tamsu
