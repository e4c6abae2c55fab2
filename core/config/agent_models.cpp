/*
 * Reads or edits one member across the entries of the configuration's "agent" section. Both
 * functions take their root from parse_for_editor, so a text that does not parse is also reported
 * on standard error. They work on text alone and leave the file and its lock to the caller.
 */
#include "core/config/agent_models.h"

#include "core/config/agent_config_file.h"
#include "core/config/config_helpers.h"

#include <algorithm>

namespace tamsu {

std::vector<std::pair<std::string, std::string>> read_config_models(std::string_view text,
                                                                    std::string_view member) {
    auto const root = parse_for_editor(text);
    if (!root || !has_member(*root, "agent"))
        return {};
    auto pairs = collect_agent_member_pairs((*root)["agent"], member);
    std::ranges::sort(pairs, {}, &std::pair<std::string, std::string>::first);
    return pairs;
}

std::string set_agent_config_value(std::string_view text, std::string_view agent, std::string_view member,
                                   std::optional<std::string_view> value) {
    auto root = parse_for_editor(text);
    if (!root)
        return std::string(text);
    Json& agents = object_member(*root, "agent");
    std::string const agent_name(agent);
    if (value) {
        // Creates the section and the entry when they are missing.
        object_member(agents, agent_name)[std::string(member)] = std::string(*value);
    } else if (auto const entry = agents.find(agent_name); entry != agents.end() && entry->is_object()) {
        remove_member(*entry, member);
        if (entry->empty())
            remove_member(agents, agent_name);
    }
    // The section may have been created by object_member above, so without this check removing a
    // value that was never set would leave an empty section behind.
    if (agents.empty())
        remove_member(*root, "agent");
    return config_to_text(*root);
}

} // namespace tamsu
