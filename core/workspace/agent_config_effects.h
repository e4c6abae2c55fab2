#pragma once

#include "tamsu/platform/environment.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tamsu {

// What a folder carries that the agent server would read as its configuration once it works there,
// one text per item, naming it. The server reads the configuration files, instruction files and
// .opencode folders of the folder and of every folder above it up to the top (it stops at a
// repository only when git finds a commit there, which an empty .git folder does not give), and
// installs packages into every .opencode folder with the npm settings it finds there and above;
// the home folder and the root hold the user's and the system's own and are left out. The R start
// files of the folder itself count too: a notebook's R reads them. Whatever is there is named,
// what is not recognised under `other`, so a folder carrying anything at all is asked about.
struct AgentConfigEffects {
    // Local MCP servers, plugins (named or lying in an .opencode folder), custom tools, language
    // servers, formatters, the shell, hooks, provider packages, R start files and the package
    // installation in .opencode.
    std::vector<std::string> programs;
    // Where requests go that the user did not set up: provider addresses and headers, remote MCP
    // servers, instructions and skills fetched from the web, package-manager settings.
    std::vector<std::string> requests;
    // Permission rules and tool switches, the folder's own or its agents'.
    std::vector<std::string> approvals;
    // Instruction files, skills and the places they are read from.
    std::vector<std::string> instructions;
    // Agents, modes and commands.
    std::vector<std::string> agents;
    // Conversations shared as links without being asked.
    std::vector<std::string> sharing;
    // Configuration the server may read where we cannot, or otherwise than we do.
    std::vector<std::string> unreadable;
    // Settings by key and files by name that none of the above describes.
    std::vector<std::string> other;
    // What the agent reads of the folder even while it is not trusted: the skills of its own
    // .opencode/skills, which are instructions, not programs.
    std::vector<std::string> read_while_untrusted;
    // Changes whenever any file that any of the above was read from changes, apart from what the
    // server itself writes into an .opencode folder as it installs there.
    std::string fingerprint;

    bool empty() const;
};

// `variables` are the agent server's, which the configuration's {env:} references read.
AgentConfigEffects agent_config_effects(std::filesystem::path const& folder,
                                        platform::Environment const& variables);

// Whether the folder itself holds anything that the walk above reads at its level.
bool carries_agent_configuration(std::filesystem::path const& folder);

} // namespace tamsu
