#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// Which developer tools the machine offers, each with its version and whether it is the user's
// own (on the PATH) or the copy the application manages.
struct ToolInfo {
    std::string name;
    bool found = false;
    std::optional<std::string> version;
    bool managed = false;
};

Json tool_info_json(ToolInfo const& tool);

// The first line of a finished `--version` run, trimmed: standard output when it holds anything,
// else standard error; none when that line is blank.
std::optional<std::string> first_version_line(std::string_view stdout_text, std::string_view stderr_text);

// Runs a bare command name with "--version" on the children's PATH.
ToolInfo probe_tool(std::string name, std::string_view command);

// The PATH entry when found; else the managed copy when something lies at its path, found even
// when it does not answer.
ToolInfo prefer_managed_copy(ToolInfo path_entry, std::optional<std::filesystem::path> const& managed);

// Python, R, Node.js, uv, Jupyter and Git, in this order.
Json detect_tools(AppEnv const& env);

} // namespace tamsu
