/*
 * Edits the "mcp" servers of the agent configuration: renames and completes the browser server,
 * and puts the application's executable in front of server commands. An entry under the old
 * browser name must pass through migrate_browser_server before set_browser_server, which looks for
 * the new name alone. set_router_servers does not route the browser entry, and it unwraps a
 * command before deciding whether to wrap it, so repeated runs do not stack wrappers.
 */
#include "core/config/mcp_entries.h"

#include "core/config/agent_config_file.h"
#include "core/config/config_helpers.h"
#include "core/support/json.h"

#include <algorithm>

namespace tamsu {

namespace {

constexpr char const* browser_entry = "veyra-browser";
constexpr char const* old_browser_entry = "browser-control";
constexpr char const* namespace_variable = "AGENT_BROWSER_NAMESPACE";
constexpr char const* browser_namespace = "veyra-desktop";
constexpr char const* idle_variable = "AGENT_BROWSER_IDLE_TIMEOUT_MS";
// Kept as text because the stored value is compared as a string; a stored number 600000 would be
// replaced.
constexpr char const* idle_timeout_ms = "600000";

bool is_text(Json const& value, std::string_view expected) {
    return value.is_string() && value.get_ref<std::string const&>() == expected;
}

// The server's own command: what follows the router wrapper, or the command itself when it is
// not wrapped. "--literature-mcp" is the wrapper of earlier versions, without the entry name.
Json own_command(Json const& command) {
    // Drops the executable, the marker and the entry name: ["app", "--mcp-router", "papers",
    // "uvx", "p"] becomes ["uvx", "p"]. The minimum sizes, 4 here and 3 below, ensure that
    // command[1] exists and that something of the server's own command is left.
    if (command.size() >= 4 && is_text(command[1], "--mcp-router"))
        return Json(command.begin() + 3, command.end());
    if (command.size() >= 3 && is_text(command[1], "--literature-mcp"))
        return Json(command.begin() + 2, command.end());
    return command;
}

// An "enabled" that is missing or not a boolean counts as on. The emptiness test is needed because
// all_of is true for an empty command.
bool is_local_runnable(Json const& entry, Json const& command) {
    auto const enabled = entry.find("enabled");
    bool const switched_off = enabled != entry.end() && enabled->is_boolean() && !enabled->get<bool>();
    return entry.contains("type") && is_text(entry["type"], "local") && !switched_off && !command.empty() &&
           std::ranges::all_of(command, [](Json const& element) { return element.is_string(); });
}

} // namespace

bool browser_entry_needs_namespace(std::string_view text) {
    auto root = parse_agent_config(text);
    if (!root)
        return false;
    Json* mcp = object_at(*root, "mcp");
    if (mcp == nullptr)
        return false;
    // The new name takes precedence; the old one is tried so that an entry not yet renamed is also
    // recognised.
    auto entry = mcp->find(browser_entry);
    if (entry == mcp->end())
        entry = mcp->find(old_browser_entry);
    if (entry == mcp->end() || !entry->is_object())
        return false;
    Json const* environment = object_at(*entry, "environment");
    return environment == nullptr || !environment->contains(namespace_variable) ||
           !is_text((*environment)[namespace_variable], browser_namespace);
}

std::optional<std::string> migrate_browser_server(std::string_view text) {
    auto root = parse_for_editor(text);
    if (!root)
        return std::nullopt;
    Json* mcp = object_at(*root, "mcp");
    if (mcp == nullptr)
        return std::nullopt;
    bool changed = false;
    if (auto const old = mcp->find(old_browser_entry); old != mcp->end()) {
        // Taken out before the removal destroys it. If an entry with the new name exists, that one
        // wins and the old one is dropped.
        Json moved = std::move(*old);
        remove_member(*mcp, old_browser_entry);
        if (!mcp->contains(browser_entry))
            (*mcp)[browser_entry] = std::move(moved);
        changed = true;
    }
    // No change is lost by leaving here: had an old entry been removed above, the new name would
    // exist.
    if (!mcp->contains(browser_entry))
        return std::nullopt;

    if (Json& entry = (*mcp)[browser_entry]; entry.is_object()) {
        if (entry.contains("environment") && !entry["environment"].is_object())
            changed = true;
        Json& environment = object_member(entry, "environment");
        for (auto const& [name, value] :
             {std::pair{namespace_variable, browser_namespace}, std::pair{idle_variable, idle_timeout_ms}}) {
            if (!environment.contains(name) || !is_text(environment[name], value)) {
                environment[name] = value;
                changed = true;
            }
        }
    }

    // Adding these objects needs no change flag of its own, since an empty "skill" leads to the
    // "deny" below, which sets it.
    if (!root->contains("permission"))
        (*root)["permission"] = Json::object();
    if (Json& permission = (*root)["permission"]; permission.is_object()) {
        if (!permission.contains("skill"))
            permission["skill"] = Json::object();
        Json& skill = permission["skill"];
        if (skill.is_object()) {
            if (!skill.contains(old_browser_entry) || !is_text(skill[old_browser_entry], "deny")) {
                skill[old_browser_entry] = "deny";
                changed = true;
            }
        } else if (skill.is_string() && !is_text(skill, "deny")) {
            // A single rule for all skills becomes the "*" rule beside the new one: "ask" turns
            // into {"*": "ask", "browser-control": "deny"}. A plain "deny" already covers the old
            // skill and stays as it is.
            skill = Json{{"*", skill.get<std::string>()}, {old_browser_entry, "deny"}};
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    return config_to_text(*root);
}

std::optional<std::string> set_browser_server(std::string_view text, std::string_view executable,
                                              std::string_view agent_browser) {
    auto root = parse_for_editor(text);
    if (!root)
        return std::nullopt;
    Json* mcp = object_at(*root, "mcp");
    Json* entry = mcp == nullptr ? nullptr : object_at(*mcp, browser_entry);
    if (entry == nullptr)
        return std::nullopt;

    std::string tools = "core";
    if (auto const command = entry->find("command");
        command != entry->end() && command->is_array() && command->size() >= 2) {
        // Carries the stored tool selection over into the rebuilt command; the bound i + 1 leaves
        // room for the value. The first "--tools" decides, and "core" remains if something other
        // than a string follows it.
        for (std::size_t i = 0; i + 1 < command->size(); ++i) {
            if (is_text((*command)[i], "--tools")) {
                Json const& next = (*command)[i + 1];
                if (next.is_string())
                    tools = next.get<std::string>();
                break;
            }
        }
    }
    Json const wanted = Json::array(
        {std::string(executable), "--browser-mcp", std::string(agent_browser), "mcp", "--tools", tools});
    if (entry->contains("command") && json_values_equal((*entry)["command"], wanted))
        return std::nullopt;
    (*entry)["command"] = wanted;
    return config_to_text(*root);
}

std::optional<std::string> set_router_servers(std::string_view text, std::string_view executable,
                                              std::vector<std::string> const& names) {
    auto root = parse_for_editor(text);
    if (!root)
        return std::nullopt;
    Json* mcp = object_at(*root, "mcp");
    if (mcp == nullptr)
        return std::nullopt;
    // Computed once, because the loop changes nothing but "command", which the exclusion rules do
    // not read.
    auto const excluded = router_excluded_names(*root, *mcp);
    bool const everything = std::ranges::find(names, "*") != names.end();
    bool changed = false;
    for (auto& [name, entry] : mcp->items()) {
        if (!entry.is_object() || !entry.contains("command") || !entry["command"].is_array())
            continue;
        Json& command = entry["command"];
        // The bare command is recovered for unwanted entries too, which takes an earlier wrapper
        // off again. With the executable "/b/app", ["/a/app", "--mcp-router", "papers", "uvx"]
        // becomes ["/b/app", "--mcp-router", "papers", "uvx"] if wanted and ["uvx"] if not.
        Json own = own_command(command);
        bool const wanted = (everything || std::ranges::find(names, name) != names.end()) &&
                            name != browser_entry && std::ranges::find(excluded, name) == excluded.end() &&
                            is_local_runnable(entry, own);
        Json replacement = Json::array();
        if (wanted) {
            replacement.push_back(std::string(executable));
            replacement.push_back("--mcp-router");
            replacement.push_back(name);
        }
        // Moving the elements out has to wait until here, because is_local_runnable still reads
        // `own` above.
        for (auto& element : own)
            replacement.push_back(std::move(element));
        if (!json_values_equal(command, replacement)) {
            command = std::move(replacement);
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    return config_to_text(*root);
}

} // namespace tamsu
