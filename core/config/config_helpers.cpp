/*
 * Reads and trims parts of parsed JSON: agent settings, router rules, instruction and plugin
 * lists, and model lists from endpoints. No state is kept, and a list or section of an unexpected
 * kind yields an empty result or stays untouched. The two drop functions change their argument in
 * place, while the collectors return copies.
 */
#include "core/config/config_helpers.h"

#include <algorithm>

namespace tamsu {

namespace {

void add_keys(Json const& section, std::vector<std::string>& keys) {
    if (!section.is_object())
        return;
    for (auto const& [key, value] : section.items())
        keys.push_back(key);
}

// A rule names an entry as soon as it contains the name anywhere. For the entry "papers",
// "papers_search" and "my-papers*" count and "papers_call_tool" does not, yet "papers_call_tool*"
// does, because the exemption is for the exact text.
bool names_entry(std::string_view rule, std::string const& entry) {
    return rule == "*" || (rule.find(entry) != std::string_view::npos && rule != entry + "_call_tool");
}

} // namespace

std::vector<std::pair<std::string, std::string>> collect_agent_member_pairs(Json const& agents,
                                                                            std::string_view member) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!agents.is_object())
        return pairs;
    for (auto const& [name, agent] : agents.items()) {
        if (!agent.is_object())
            continue;
        auto const found = agent.find(member);
        if (found != agent.end() && found->is_string())
            pairs.emplace_back(name, found->get<std::string>());
    }
    return pairs;
}

// The keys of the rule sections matter, not their values, so a tool set to "allow" excludes its
// server just like one set to "deny". Root and agent rules share one list; repeats there do no
// harm, since an entry is tested once against the whole list. `root` must be an object, as value()
// throws on other kinds.
std::vector<std::string> router_excluded_names(Json const& root, Json const& mcp) {
    std::vector<std::string> rules;
    add_keys(root.value("permission", Json()), rules);
    add_keys(root.value("tools", Json()), rules);
    if (auto const agents = root.find("agent"); agents != root.end() && agents->is_object()) {
        for (auto const& [name, agent] : agents->items()) {
            if (!agent.is_object())
                continue;
            add_keys(agent.value("permission", Json()), rules);
            add_keys(agent.value("tools", Json()), rules);
        }
    }
    std::vector<std::string> excluded;
    if (!mcp.is_object())
        return excluded;
    for (auto const& [entry, value] : mcp.items()) {
        if (std::ranges::any_of(rules, [&](std::string const& rule) { return names_entry(rule, entry); }))
            excluded.push_back(entry);
    }
    return excluded;
}

bool json_values_equal(Json const& left, Json const& right) {
    // Compared first because the library's own == treats 1 and 1.0 as equal, whereas here they
    // differ.
    if (left.type() != right.type())
        return false;
    if (left.is_array()) {
        return left.size() == right.size() &&
               std::ranges::equal(left, right,
                                  [](Json const& a, Json const& b) { return json_values_equal(a, b); });
    }
    if (left.is_object()) {
        if (left.size() != right.size())
            return false;
        // One direction is enough: the sizes match and keys are unique, so finding each left key
        // on the right leaves no extra key there. Member order plays no part.
        for (auto const& [key, value] : left.items()) {
            auto const other = right.find(key);
            if (other == right.end() || !json_values_equal(value, *other))
                return false;
        }
        return true;
    }
    return left == right;
}

void drop_memory_instructions(Json& instructions) {
    if (!instructions.is_array())
        return;
    Json kept = Json::array();
    for (auto& element : instructions) {
        if (element.is_string()) {
            auto const& text = element.get_ref<std::string const&>();
            // The bare "AGENTS.md" goes but "docs/AGENTS.md" stays, while a MEMORY.md goes
            // whatever folder it is in.
            if (text == "AGENTS.md" || text.ends_with("/MEMORY.md") || text.ends_with("\\MEMORY.md"))
                continue;
        }
        kept.push_back(std::move(element));
    }
    instructions = std::move(kept);
}

bool is_plugin_entry_of(Json const& element, std::string_view file_name) {
    if (!element.is_string())
        return false;
    std::string_view const entry = element.get_ref<std::string const&>();
    auto const separator = entry.find_last_of("/\\");
    return entry.substr(separator == std::string_view::npos ? 0 : separator + 1) == file_name;
}

void drop_plugin_entries(Json& plugins, std::string_view file_name) {
    if (!plugins.is_array())
        return;
    Json kept = Json::array();
    for (auto& element : plugins) {
        if (is_plugin_entry_of(element, file_name))
            continue;
        kept.push_back(std::move(element));
    }
    plugins = std::move(kept);
}

std::vector<std::string> collect_ollama_model_names(Json const& models) {
    std::vector<std::string> names;
    if (!models.is_array())
        return names;
    for (auto const& element : models) {
        if (element.is_object()) {
            auto const name = element.find("name");
            if (name != element.end() && name->is_string())
                names.push_back(name->get<std::string>());
        }
    }
    return names;
}

std::vector<ProbedModel> collect_probed_models(Json const& data) {
    std::vector<ProbedModel> models;
    if (!data.is_array())
        return models;
    for (auto const& element : data) {
        if (!element.is_object())
            continue;
        auto const id = element.find("id");
        if (id == element.end() || !id->is_string())
            continue;
        ProbedModel model{id->get<std::string>(), std::nullopt};
        // The first key with a usable number wins, and a value of another kind passes the turn on:
        // {"context_length": "8k", "max_model_len": 32768} gives 32768. A model with no usable key
        // is still listed, without a context.
        for (char const* key : {"context_length", "max_model_len", "max_context_length"}) {
            auto const found = element.find(key);
            if (found == element.end())
                continue;
            // The unsigned test comes first so that a value above the signed 64-bit range is not
            // read as std::int64_t, where it would turn negative.
            if (found->is_number_unsigned() ||
                (found->is_number_integer() && found->get<std::int64_t>() >= 0)) {
                model.context = found->get<std::uint64_t>();
                break;
            }
        }
        models.push_back(std::move(model));
    }
    return models;
}

} // namespace tamsu
