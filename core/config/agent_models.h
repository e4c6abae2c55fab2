#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsu {

// (agent name, text) of every agent whose entry holds a string under `member`, sorted by agent
// name byte for byte. An unreadable text gives no pairs.
std::vector<std::pair<std::string, std::string>> read_config_models(std::string_view text,
                                                                    std::string_view member);

// Sets `member` of the agent's entry to `value`, or removes it (and then an empty entry and an
// empty "agent" section) without one. An unreadable text comes back unchanged.
std::string set_agent_config_value(std::string_view text, std::string_view agent, std::string_view member,
                                   std::optional<std::string_view> value);

} // namespace tamsu
