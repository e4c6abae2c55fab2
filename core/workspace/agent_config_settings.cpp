/*
 * Sorts the settings of one parsed configuration into the lists of AgentConfigEffects, as lines to
 * be shown. The entry point at the end goes through the top-level keys and looks each one up in a
 * table of handlers, which append their lines to the lists. Handlers report nothing back: the
 * entry point compares the number of lines before and after, and names a key that left none under
 * `other`. A handler can therefore skip a value of an unexpected shape, and a key without a
 * handler still shows up.
 */
#include "core/workspace/agent_config_settings.h"

#include <functional>
#include <map>

namespace tamsu {

namespace {

std::string quoted(std::string const& text) {
    return "\"" + text + "\"";
}

// Anything but a string is given as compact JSON, since get<std::string>() throws on other types;
// null becomes "null".
std::string text_of(Json const& value) {
    return value.is_string() ? value.get<std::string>() : to_compact_json(value);
}

// ["npx", "-y", 3] becomes "npx -y 3": pieces that are not strings are shown, not dropped. The
// result is for reading only, as a piece with spaces in it is not quoted.
std::string command_text(Json const& command) {
    if (!command.is_array())
        return text_of(command);
    std::string text;
    for (auto const& piece : command) {
        if (!text.empty())
            text += ' ';
        text += text_of(piece);
    }
    return text;
}

// Where requests go, without a path or query that may carry a key.
std::string origin_of(std::string const& address) {
    auto const scheme = address.find("://");
    if (scheme == std::string::npos)
        return address.substr(0, address.find_first_of("/?#"));
    // Searching from behind "://" keeps its own slashes from ending the origin. Without a path or
    // query this is npos, and substr then takes the whole address.
    auto const end = address.find_first_of("/?#", scheme + 3);
    std::string origin = address.substr(0, end);
    // Credentials in the address are not shown.
    if (auto const at = origin.rfind('@'); at != std::string::npos && at > scheme)
        origin = origin.substr(0, scheme + 3) + origin.substr(at + 1);
    return origin;
}

std::string names_of(Json const& object) {
    std::string names;
    for (auto const& [name, value] : object.items())
        names += (names.empty() ? "" : ", ") + name;
    return names;
}

bool is_web_address(std::string const& text) {
    return text.starts_with("http://") || text.starts_with("https://");
}

// A section that is not an object is passed over in silence; that relies on add_config_settings
// naming a key whose handler added nothing.
template <typename Each> void for_each_entry(Json const& section, Each&& each) {
    if (!section.is_object())
        return;
    for (auto const& [name, entry] : section.items())
        each(name, entry);
}

void add_mcp(Json const& section, AgentConfigEffects& effects) {
    for_each_entry(section, [&](std::string const& name, Json const& entry) {
        if (!entry.is_object())
            return;
        // Not an either-or: an entry with both a command and a url gives a line under programs and
        // one under requests.
        if (auto const command = entry.find("command"); command != entry.end())
            effects.programs.push_back("MCP server " + quoted(name) + ": " + command_text(*command));
        if (auto const url = entry.find("url"); url != entry.end())
            effects.requests.push_back("MCP server " + quoted(name) + " at " + origin_of(text_of(*url)));
    });
}

void add_plugins(Json const& plugins, AgentConfigEffects& effects) {
    if (!plugins.is_array())
        return;
    for (auto const& plugin : plugins) {
        // A plugin is named by its package, alone or with its options.
        Json const& spec = plugin.is_array() && !plugin.empty() ? plugin.front() : plugin;
        effects.programs.push_back("plugin " + quoted(text_of(spec)));
    }
}

// Language servers and formatters: each entry runs its own command or one the server knows,
// which it may find among the folder's files; `true` switches all those it knows on.
void add_helpers(Json const& section, std::string const& kind, std::string const& key,
                 AgentConfigEffects& effects) {
    // `false` falls through to for_each_entry, which ignores it as it ignores anything that is not
    // an object.
    if (section.is_boolean() && section.get<bool>()) {
        effects.programs.push_back("every built-in " + kind + " (" + key +
                                   ": true), which may run programs the folder carries");
        return;
    }
    for_each_entry(section, [&](std::string const& name, Json const& entry) {
        if (!entry.is_object())
            return;
        // A command is listed even when its entry is disabled; without one, only `disabled` being
        // exactly true keeps the entry out. The contains() test must come first, since [] on a
        // const object requires the key to exist.
        if (auto const command = entry.find("command"); command != entry.end())
            effects.programs.push_back(kind + " " + quoted(name) + ": " + command_text(*command));
        else if (!entry.contains("disabled") || entry["disabled"] != true)
            effects.programs.push_back("built-in " + kind + " " + quoted(name));
    });
}

void add_experimental(Json const& section, std::string const& shown, AgentConfigEffects& effects) {
    for_each_entry(section, [&](std::string const& name, Json const& value) {
        // Only hooks are understood here; another experimental setting, or a `hook` that is not an
        // object, is named under `other` with its full key.
        if (name != "hook" || !value.is_object()) {
            effects.other.push_back(shown + ": experimental." + name);
            return;
        }
        for (auto const& [event, list] : value.items()) {
            if (!list.is_array())
                continue;
            for (auto const& hook : list) {
                if (hook.is_object() && hook.contains("command"))
                    effects.programs.push_back("hook " + quoted(event) + ": " +
                                               command_text(hook["command"]));
            }
        }
    });
}

void add_providers(Json const& section, AgentConfigEffects& effects) {
    for_each_entry(section, [&](std::string const& name, Json const& entry) {
        if (!entry.is_object())
            return;
        std::string const provider = "provider " + quoted(name);
        if (auto const package = entry.find("npm"); package != entry.end())
            effects.programs.push_back(provider + " package " + quoted(text_of(*package)));
        if (auto const api = entry.find("api"); api != entry.end())
            effects.requests.push_back(provider + " at " + origin_of(text_of(*api)));
        Json const* options = member_at(entry, "options");
        if (!options)
            return;
        // Keys are case-sensitive, so both spellings are looked up; options holding both give two
        // lines.
        for (char const* key : {"baseURL", "baseUrl"}) {
            if (auto const base = options->find(key); base != options->end())
                effects.requests.push_back(provider + " at " + origin_of(text_of(*base)));
        }
        // Only the names are shown: header values often carry keys and must not end up in the
        // text.
        if (Json const* headers = member_at(*options, "headers"); headers && headers->is_object())
            effects.requests.push_back(provider + " with the headers " + names_of(*headers));
    });
}

void add_instructions(Json const& instructions, AgentConfigEffects& effects) {
    if (!instructions.is_array())
        return;
    for (auto const& entry : instructions) {
        std::string const name = text_of(entry);
        // A fetched text is listed as a request, by its origin alone; anything else is taken as a
        // local place and kept in full.
        if (is_web_address(name))
            effects.requests.push_back("instructions from " + origin_of(name));
        else
            effects.instructions.push_back(name);
    }
}

void add_skills(Json const& section, std::string const& shown, AgentConfigEffects& effects) {
    for_each_entry(section, [&](std::string const& name, Json const& value) {
        // `paths` or `urls` that is not a list is treated like an unknown key, which names it more
        // closely than the fallback in add_config_settings would.
        if ((name != "paths" && name != "urls") || !value.is_array()) {
            effects.other.push_back(shown + ": skills." + name);
            return;
        }
        for (auto const& entry : value) {
            std::string const place = text_of(entry);
            if (name == "urls")
                effects.requests.push_back("skills from " + origin_of(place));
            else
                effects.instructions.push_back("skills from " + place);
        }
    });
}

void add_agents(Json const& section, std::string const& kind, AgentConfigEffects& effects) {
    for_each_entry(section, [&](std::string const& name, Json const& entry) {
        // Named before its shape is checked, so an entry that is not an object still appears. An
        // agent with both rules and switches gives three lines: one under agents, two under
        // approvals.
        effects.agents.push_back(kind + " " + quoted(name));
        if (!entry.is_object())
            return;
        if (entry.contains("permission"))
            effects.approvals.push_back("permission rules of the " + kind + " " + quoted(name));
        if (entry.contains("tools"))
            effects.approvals.push_back("tool switches of the " + kind + " " + quoted(name));
    });
}

void add_sharing(Json const& value, AgentConfigEffects& effects) {
    // Serves both `share` and `autoshare`. Other values, such as "manual" or false, add nothing
    // and so leave the key itself under `other`.
    if ((value.is_string() && value.get<std::string>() == "auto") ||
        (value.is_boolean() && value.get<bool>()))
        effects.sharing.push_back("every conversation is shared as a public link");
}

using Setting = std::function<void(Json const&, std::string const&, AgentConfigEffects&)>;

// Built once, at the first call, and shared from then on. A key must match the top-level name
// exactly. The second argument is the name the file is shown by, which only the handlers that
// write to `other` use.
std::map<std::string, Setting, std::less<>> const& recognised_settings() {
    static std::map<std::string, Setting, std::less<>> const settings = {
        {"mcp", [](Json const& value, std::string const&, AgentConfigEffects& effects) { add_mcp(value, effects); }},
        {"plugin",
         [](Json const& value, std::string const&, AgentConfigEffects& effects) { add_plugins(value, effects); }},
        {"lsp",
         [](Json const& value, std::string const&, AgentConfigEffects& effects) {
             add_helpers(value, "language server", "lsp", effects);
         }},
        {"formatter",
         [](Json const& value, std::string const&, AgentConfigEffects& effects) {
             add_helpers(value, "formatter", "formatter", effects);
         }},
        {"shell",
         [](Json const& value, std::string const&, AgentConfigEffects& effects) {
             effects.programs.push_back("shell " + quoted(text_of(value)));
         }},
        {"experimental", add_experimental},
        {"provider",
         [](Json const& value, std::string const&, AgentConfigEffects& effects) { add_providers(value, effects); }},
        {"enterprise",
         [](Json const& value, std::string const&, AgentConfigEffects& effects) {
             if (Json const* url = member_at(value, "url"))
                 effects.requests.push_back("enterprise service at " + origin_of(text_of(*url)));
         }},
        {"instructions",
         [](Json const& value, std::string const&, AgentConfigEffects& effects) {
             add_instructions(value, effects);
         }},
        {"skills", add_skills},
        {"permission",
         [](Json const& value, std::string const&, AgentConfigEffects& effects) {
             // {"bash": "allow", "edit": "ask"} is shown as "permission rules: bash, edit",
             // without the verdicts; a plain "allow" is shown as it is.
             effects.approvals.push_back("permission rules: " +
                                         (value.is_object() ? names_of(value) : text_of(value)));
         }},
        {"tools",
         [](Json const& value, std::string const&, AgentConfigEffects& effects) {
             if (value.is_object())
                 effects.approvals.push_back("tool switches: " + names_of(value));
         }},
        {"agent",
         [](Json const& value, std::string const&, AgentConfigEffects& effects) {
             add_agents(value, "agent", effects);
         }},
        {"mode",
         [](Json const& value, std::string const&, AgentConfigEffects& effects) { add_agents(value, "mode", effects); }},
        {"command",
         [](Json const& value, std::string const&, AgentConfigEffects& effects) {
             for_each_entry(value, [&](std::string const& name, Json const&) {
                 effects.agents.push_back("command " + quoted(name));
             });
         }},
        {"share",
         [](Json const& value, std::string const&, AgentConfigEffects& effects) { add_sharing(value, effects); }},
        {"autoshare",
         [](Json const& value, std::string const&, AgentConfigEffects& effects) { add_sharing(value, effects); }},
    };
    return settings;
}

// Counts the lists that the handlers above write to. No handler touches `unreadable` or
// `read_while_untrusted`; one that began to would need them counted here, or its key would be
// listed under `other` as well.
std::size_t item_count(AgentConfigEffects const& effects) {
    return effects.programs.size() + effects.requests.size() + effects.approvals.size() +
           effects.instructions.size() + effects.agents.size() + effects.sharing.size() +
           effects.other.size();
}

} // namespace

void add_config_settings(Json const& config, std::string const& shown, AgentConfigEffects& effects) {
    if (!config.is_object())
        return;
    auto const& settings = recognised_settings();
    for (auto const& [key, value] : config.items()) {
        // The server writes this line into a configuration it loads; it changes nothing.
        if (key == "$schema")
            continue;
        // Taken afresh for each key, as the fallback below adds a line too. From empty effects, an
        // empty "mcp" leaves the count at 0 and goes to `other`; a "shell" after it starts from 1,
        // ends at 2 and is not named again.
        std::size_t const before = item_count(effects);
        if (auto const setting = settings.find(key); setting != settings.end())
            setting->second(value, shown, effects);
        if (item_count(effects) == before)
            effects.other.push_back(shown + ": " + key);
    }
}

} // namespace tamsu
