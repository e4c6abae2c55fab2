#pragma once

#include <string>
#include <vector>

namespace tamsu {

// The stdio MCP servers the agent runs us as; each returns the process exit code.
int run_browser_mcp_mode(std::vector<std::string> arguments);
int run_mcp_router(std::string const& flag, std::vector<std::string> arguments);

} // namespace tamsu
