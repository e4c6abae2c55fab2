/*
 * Declares command bodies with the signature of CommandBody, so that a CommandSpec row can point
 * to them. Their arguments arrive already decoded, and they answer with JSON or an error text.
 */
#pragma once

#include "app/application.h"
#include "app/commands/command_args.h"

namespace tamsu {

// The agent browser (detection, agent-browser's set-up, sessions and profiles), the computer-use
// status and the science MCP environment.
Result<Json> agent_browser_bin(Application& app, CommandArgs const& args);
Result<Json> agent_browser_profiles(Application& app, CommandArgs const& args);
Result<Json> browser_mcp_bin(Application& app, CommandArgs const& args);
Result<Json> close_agent_browser(Application& app, CommandArgs const& args);
Result<Json> computer_use_status(Application& app, CommandArgs const& args);
Result<Json> detect_chrome(Application& app, CommandArgs const& args);
Result<Json> detect_user_browser(Application& app, CommandArgs const& args);
// Answers with an error text in place of opening a window, so callers must expect the failure.
Result<Json> open_computer_use_permissions(Application& app, CommandArgs const& args);
Result<Json> science_mcp_python(Application& app, CommandArgs const& args);
Result<Json> setup_browser_chrome(Application& app, CommandArgs const& args);
Result<Json> setup_science_mcp(Application& app, CommandArgs const& args);

} // namespace tamsu
