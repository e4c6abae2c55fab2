#pragma once

#include "tamsu/platform/environment.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tamsu {

// What the agent configuration that a folder carries would do once the agent server works there,
// one text per item, naming it. The server reads the configuration files and .opencode folders of
// the folder and of every folder above it up to the top (it stops at a repository only when git
// finds a commit there, which an empty .git folder does not give); the home folder and the root
// hold the user's and the system's own and are left out.
struct AgentConfigEffects {
    // Local MCP servers, plugins (named or lying in an .opencode folder), custom tools, language
    // servers, formatters, hooks, provider packages and the package installation in .opencode.
    std::vector<std::string> programs;
    // Where requests go that the user did not set up: provider addresses and headers, remote MCP
    // servers, instructions fetched from the web.
    std::vector<std::string> requests;
    // Permission rules and tool switches, the folder's own or its agents'.
    std::vector<std::string> approvals;
    // Files named as instructions for the agent.
    std::vector<std::string> instructions;
    // Agents, modes and commands.
    std::vector<std::string> agents;
    // Conversations shared as links without being asked.
    std::vector<std::string> sharing;
    // Configuration the server may read where we cannot, or otherwise than we do.
    std::vector<std::string> unreadable;
    // Changes whenever anything that any of the above was read from changes (skills and
    // instruction files the server finds by name do not count).
    std::string fingerprint;

    bool empty() const;
};

// `variables` are the agent server's, which the configuration's {env:} references read.
AgentConfigEffects agent_config_effects(std::filesystem::path const& folder,
                                        platform::Environment const& variables);

} // namespace tamsu
