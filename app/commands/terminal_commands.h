/*
 * Declares the page's terminal, ACP agent and command-line shim commands, which share one
 * signature: arguments come in by name and the answer is JSON or an error. Commands with nothing
 * to tell answer null.
 */
#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// Terminal panes and ACP agents.
Result<Json> acp_running(Application& app, CommandArgs const& args);
Result<Json> acp_send(Application& app, CommandArgs const& args);
// Needs `agentId`, `command` and the list `args`.
Result<Json> acp_start(Application& app, CommandArgs const& args);
Result<Json> acp_stop(Application& app, CommandArgs const& args);
Result<Json> cli_shim_status(Application& app, CommandArgs const& args);
Result<Json> install_cli_shim(Application& app, CommandArgs const& args);
Result<Json> terminal_close(Application& app, CommandArgs const& args);
Result<Json> terminal_env_prune(Application& app, CommandArgs const& args);
Result<Json> terminal_event_names(Application& app, CommandArgs const& args);
// `cwd` may be left out; the answer is an object whose `started` is a boolean.
Result<Json> terminal_open(Application& app, CommandArgs const& args);
Result<Json> terminal_output_parsed(Application& app, CommandArgs const& args);
Result<Json> terminal_probe(Application& app, CommandArgs const& args);
Result<Json> terminal_resize(Application& app, CommandArgs const& args);
Result<Json> terminal_write(Application& app, CommandArgs const& args);

} // namespace tamsu
