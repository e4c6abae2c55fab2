#pragma once

#include "core/support/json.h"
#include "core/support/result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// The agent-browser namespace that holds every browser the agent opens through us.
inline constexpr char const* agent_browser_namespace = "veyra-desktop";

// One agent-browser command run to its end, with its JSON output read. The texts name the
// inventory in every use, as the agent has learnt to read them.
Result<Json> run_agent_browser_json(std::filesystem::path const& program,
                                    std::vector<std::string> const& arguments);

std::vector<std::string> session_list_arguments();
std::vector<std::string> tab_list_arguments(std::string_view lease);
std::vector<std::string> tab_close_arguments(std::string_view lease, std::string_view tab_id);
std::vector<std::string> browser_close_arguments(std::string_view lease);

} // namespace tamsu
