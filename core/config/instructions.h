#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

// Memory is on when "instructions" lists both the global memory path and "AGENTS.md".
bool has_memory_instruction(std::string_view text, std::string_view memory_path);

// Switches the memory entries on or off; nothing when the text already shows that state.
std::optional<std::string> set_memory_instruction(std::string_view text, std::string_view memory_path,
                                                  bool enabled);

// Lists the application's instructions file in "instructions" when it is not there.
std::optional<std::string> set_app_instructions(std::string_view text, std::string_view path);

// Gives "build", "plan" and "general" the research prompt where they have no text prompt.
std::optional<std::string> set_agent_prompts(std::string_view text);

// Keeps exactly one "plugin" entry for the plugin file, the given one, at the end.
std::optional<std::string> set_plugin_list(std::string_view text, std::string_view entry,
                                           std::string_view file_name);

// Adds "compaction": {"auto": true} when the root has no "compaction".
std::optional<std::string> set_compaction(std::string_view text);

} // namespace tamsu
