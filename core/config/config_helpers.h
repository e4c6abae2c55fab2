#pragma once

#include "core/support/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamsu {

// Small rules that pick members out of the agent configuration and of model lists.

// (agent name, text) of every agent object holding a string under `member`, in stored order.
std::vector<std::pair<std::string, std::string>> collect_agent_member_pairs(Json const& agents,
                                                                            std::string_view member);

// The MCP entries of `mcp` that a tool or permission rule names: a rule key "*", or one that
// contains the entry name without being exactly the router's own tool, name + "_call_tool".
std::vector<std::string> router_excluded_names(Json const& root, Json const& mcp);

// Same kind and same content; numbers compare as stored.
bool json_values_equal(Json const& left, Json const& right);

// Removes "AGENTS.md" and every path of at least 10 bytes ending in "/MEMORY.md" or "\MEMORY.md".
void drop_memory_instructions(Json& instructions);

// A string whose last path component (after the last "/" or "\") is exactly `file_name`, so that
// a user's "my-x.ts" is not taken for the application's "x.ts".
bool is_plugin_entry_of(Json const& element, std::string_view file_name);

// Removes every entry of the plugin file `file_name`.
void drop_plugin_entries(Json& plugins, std::string_view file_name);

// One model of an AI endpoint's list.
struct ProbedModel {
    std::string id;
    std::optional<std::uint64_t> context;

    bool operator==(ProbedModel const&) const = default;
};

// The "name" texts of an Ollama tag list's "models" elements, in order, duplicates kept.
std::vector<std::string> collect_ollama_model_names(Json const& models);

// One model per element of a list's "data" array that holds a string "id"; the context from the
// first of "context_length", "max_model_len" and "max_context_length" that is a non-negative
// integer.
std::vector<ProbedModel> collect_probed_models(Json const& data);

} // namespace tamsu
