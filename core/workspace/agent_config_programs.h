#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tamsu {

// What the agent configuration that a folder carries would start once the agent server works
// there: local MCP servers, plugins (named in a configuration file or lying in an .opencode
// folder), custom tools, language servers and formatters, and the package installation the
// server runs in an .opencode folder. Configuration files of the folders above it count up to
// the repository that holds it, as the server reads them too. One text per program, naming it;
// a configuration file that cannot be read counts as one, since the server may read it where
// we cannot. Empty when nothing would run.
std::vector<std::string> agent_config_programs(std::filesystem::path const& folder);

} // namespace tamsu
