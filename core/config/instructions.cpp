/*
 * Adds or removes entries in the agent configuration for instruction files, agent prompts, a
 * plugin and compaction. The set functions take the whole text and answer a new one, or nothing
 * when it is unreadable or needs no change, so a caller keeps its old text in that case. Entries
 * that belong to others keep their relative order.
 */
#include "core/config/instructions.h"

#include "core/config/agent_config_file.h"
#include "core/config/agent_models.h"
#include "core/config/config_helpers.h"

#include <algorithm>

namespace tamsu {

namespace {

constexpr char const* project_memory_file = "AGENTS.md";
constexpr char const* research_prompt = "{file:./RESEARCH_PROMPT.md}";

bool holds_text(Json const& array, std::string_view text) {
    return std::ranges::any_of(array, [&](Json const& element) {
        return element.is_string() && element.get_ref<std::string const&>() == text;
    });
}

} // namespace

bool has_memory_instruction(std::string_view text, std::string_view memory_path) {
    auto const root = parse_for_editor(text);
    if (!root || !has_member(*root, "instructions"))
        return false;
    Json const& instructions = (*root)["instructions"];
    return instructions.is_array() && holds_text(instructions, memory_path) &&
           holds_text(instructions, project_memory_file);
}

// `memory_path` must end in "/MEMORY.md" or "\MEMORY.md", since drop_memory_instructions
// recognises it by that ending when memory is switched off.
std::optional<std::string> set_memory_instruction(std::string_view text, std::string_view memory_path,
                                                  bool enabled) {
    auto root = parse_agent_config(text);
    if (!root) {
        report_unreadable_config(root.error());
        return std::nullopt;
    }
    if (has_memory_instruction(text, memory_path) == enabled)
        return std::nullopt;
    Json& instructions = array_member(*root, "instructions");
    // Clearing first avoids duplicates and outdated memory paths. ["AGENTS.md", "rules.md"] counts
    // as off, and switching on turns it into ["rules.md", memory_path, "AGENTS.md"].
    drop_memory_instructions(instructions);
    if (enabled) {
        instructions.push_back(std::string(memory_path));
        instructions.push_back(project_memory_file);
    } else if (instructions.empty()) {
        remove_member(*root, "instructions");
    }
    return config_to_text(*root);
}

std::optional<std::string> set_app_instructions(std::string_view text, std::string_view path) {
    auto root = parse_for_editor(text);
    if (!root)
        return std::nullopt;
    Json& instructions = array_member(*root, "instructions");
    if (holds_text(instructions, path))
        return std::nullopt;
    instructions.push_back(std::string(path));
    return config_to_text(*root);
}

std::optional<std::string> set_agent_prompts(std::string_view text) {
    // Checked once here so that an unreadable text is reported once, not by every step below.
    if (!parse_for_editor(text))
        return std::nullopt;
    // Read once from the original text: the loop handles each agent a single time, so its own
    // changes cannot make this list outdated.
    auto const prompted = read_config_models(text, "prompt");
    std::string result(text);
    for (char const* agent : {"build", "plan", "general"}) {
        bool const has_prompt =
            std::ranges::any_of(prompted, [&](auto const& pair) { return pair.first == agent; });
        if (!has_prompt)
            result = set_agent_config_value(result, agent, "prompt", research_prompt);
    }
    if (result == text)
        return std::nullopt;
    return result;
}

std::optional<std::string> set_plugin_list(std::string_view text, std::string_view entry,
                                           std::string_view file_name) {
    auto root = parse_for_editor(text);
    if (!root)
        return std::nullopt;
    Json& plugins = array_member(*root, "plugin");
    // The count catches the same file at other paths. For the file "x.ts" and the entry
    // "/new/x.ts", ["/old/x.ts", "/new/x.ts", "my-x.ts"] counts 2 and becomes ["my-x.ts",
    // "/new/x.ts"]. A single correct entry stays where it is. The last path component of `entry`
    // must be `file_name`, or repeated calls would append it again.
    auto const same_file = std::ranges::count_if(
        plugins, [&](Json const& element) { return is_plugin_entry_of(element, file_name); });
    if (holds_text(plugins, entry) && same_file == 1)
        return std::nullopt;
    drop_plugin_entries(plugins, file_name);
    plugins.push_back(std::string(entry));
    return config_to_text(*root);
}

std::optional<std::string> set_compaction(std::string_view text) {
    auto root = parse_for_editor(text);
    // An existing "compaction" stays whatever it holds, even {"auto": false}.
    if (!root || root->contains("compaction"))
        return std::nullopt;
    (*root)["compaction"] = Json{{"auto", true}};
    return config_to_text(*root);
}

} // namespace tamsu
