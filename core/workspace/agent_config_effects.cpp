#include "core/workspace/agent_config_effects.h"

#include "core/support/files.h"
#include "core/support/hashing.h"
#include "core/support/json.h"
#include "core/support/path_text.h"
#include "core/support/safe_files.h"
#include "core/workspace/agent_config_text.h"
#include "core/workspace/locations.h"

#include <algorithm>

namespace tamsu {

namespace {

// A folder full of scripts is named by its first few; the rest are counted.
constexpr std::size_t listed_files_limit = 20;
// Entries looked at below one .opencode subfolder, so that a huge tree costs a bounded walk.
constexpr std::size_t walked_entries_limit = 2000;
// Script and prompt files are fingerprinted by their content up to this size, beyond by size
// and time.
constexpr std::uint64_t content_limit = 1 << 20;

std::string quoted(std::string const& text) {
    return "\"" + text + "\"";
}

std::string text_of(Json const& value) {
    return value.is_string() ? value.get<std::string>() : to_compact_json(value);
}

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

template <typename Each> void for_each_entry(Json const& config, char const* section, Each&& each) {
    Json const* found = member_at(config, section);
    if (!found || !found->is_object())
        return;
    for (auto const& [name, entry] : found->items())
        each(name, entry);
}

void add_mcp(Json const& config, AgentConfigEffects& effects) {
    for_each_entry(config, "mcp", [&](std::string const& name, Json const& entry) {
        if (!entry.is_object())
            return;
        if (auto const command = entry.find("command"); command != entry.end())
            effects.programs.push_back("MCP server " + quoted(name) + ": " + command_text(*command));
        if (auto const url = entry.find("url"); url != entry.end())
            effects.requests.push_back("MCP server " + quoted(name) + " at " + origin_of(text_of(*url)));
    });
}

void add_plugins(Json const& config, AgentConfigEffects& effects) {
    Json const* plugins = member_at(config, "plugin");
    if (!plugins || !plugins->is_array())
        return;
    for (auto const& plugin : *plugins) {
        // A plugin is named by its package, alone or with its options.
        Json const& spec = plugin.is_array() && !plugin.empty() ? plugin.front() : plugin;
        effects.programs.push_back("plugin " + quoted(text_of(spec)));
    }
}

void add_commands(Json const& config, char const* section, std::string const& kind,
                  AgentConfigEffects& effects) {
    for_each_entry(config, section, [&](std::string const& name, Json const& entry) {
        if (!entry.is_object())
            return;
        if (auto const command = entry.find("command"); command != entry.end())
            effects.programs.push_back(kind + " " + quoted(name) + ": " + command_text(*command));
    });
}

void add_hooks(Json const& config, AgentConfigEffects& effects) {
    Json const* hooks = member_at(config, {"experimental", "hook"});
    if (!hooks || !hooks->is_object())
        return;
    for (auto const& [event, list] : hooks->items()) {
        if (!list.is_array())
            continue;
        for (auto const& hook : list) {
            if (hook.is_object() && hook.contains("command"))
                effects.programs.push_back("hook " + quoted(event) + ": " + command_text(hook["command"]));
        }
    }
}

void add_providers(Json const& config, AgentConfigEffects& effects) {
    for_each_entry(config, "provider", [&](std::string const& name, Json const& entry) {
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
        for (char const* key : {"baseURL", "baseUrl"}) {
            if (auto const base = options->find(key); base != options->end())
                effects.requests.push_back(provider + " at " + origin_of(text_of(*base)));
        }
        if (Json const* headers = member_at(*options, "headers"); headers && headers->is_object())
            effects.requests.push_back(provider + " with the headers " + names_of(*headers));
    });
    if (Json const* enterprise = member_at(config, {"enterprise", "url"}))
        effects.requests.push_back("enterprise service at " + origin_of(text_of(*enterprise)));
}

void add_instructions(Json const& config, AgentConfigEffects& effects) {
    Json const* instructions = member_at(config, "instructions");
    if (!instructions || !instructions->is_array())
        return;
    for (auto const& entry : *instructions) {
        std::string const name = text_of(entry);
        if (name.starts_with("http://") || name.starts_with("https://"))
            effects.requests.push_back("instructions from " + origin_of(name));
        else
            effects.instructions.push_back(name);
    }
}

void add_agent_sections(Json const& config, AgentConfigEffects& effects) {
    if (Json const* permission = member_at(config, "permission"))
        effects.approvals.push_back("permission rules: " +
                                    (permission->is_object() ? names_of(*permission) : text_of(*permission)));
    if (Json const* tools = member_at(config, "tools"); tools && tools->is_object())
        effects.approvals.push_back("tool switches: " + names_of(*tools));
    for (auto const& [section, kind] : {std::pair{"agent", "agent"}, {"mode", "mode"}}) {
        for_each_entry(config, section, [&](std::string const& name, Json const& entry) {
            effects.agents.push_back(std::string(kind) + " " + quoted(name));
            if (!entry.is_object())
                return;
            if (entry.contains("permission"))
                effects.approvals.push_back("permission rules of the " + std::string(kind) + " " +
                                            quoted(name));
            if (entry.contains("tools"))
                effects.approvals.push_back("tool switches of the " + std::string(kind) + " " + quoted(name));
        });
    }
    for_each_entry(config, "command", [&](std::string const& name, Json const&) {
        effects.agents.push_back("command " + quoted(name));
    });
    Json const* share = member_at(config, "share");
    Json const* autoshare = member_at(config, "autoshare");
    if ((share && share->is_string() && share->get<std::string>() == "auto") ||
        (autoshare && autoshare->is_boolean() && autoshare->get<bool>()))
        effects.sharing.push_back("every conversation is shared as a public link");
}

// Adds `file`'s bytes, or that it is missing or unreadable, to what the fingerprint covers.
void fingerprint_file(std::filesystem::path const& file, std::string const& shown, std::string& seen) {
    seen += shown + '\0';
    auto const opened = open_regular_file(file);
    if (!opened) {
        seen += "unreadable";
    } else if (auto text = read_descriptor(opened->get(), content_limit);
               text && text->size() <= content_limit) {
        seen += sha256_file_hash(*text);
    } else {
        std::error_code error;
        auto const size = std::filesystem::file_size(file, error);
        auto const time = std::filesystem::last_write_time(file, error);
        seen += std::to_string(size) + "/" + std::to_string(time.time_since_epoch().count());
    }
    seen += '\0';
}

void add_config_file(std::filesystem::path const& file, std::string const& shown,
                     platform::Environment const& variables, AgentConfigEffects& effects, std::string& seen) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        return;
    std::string read;
    auto const config = read_agent_config_file(file, variables, read);
    if (!config) {
        seen += shown + '\0' + sha256_file_hash(read) + '\0';
        effects.unreadable.push_back(shown + " (" + config.error().text() + ")");
        return;
    }
    // Taken by what it says: the agent server writes its "$schema" line into a configuration it
    // loads, which changes nothing the configuration does.
    Json meaning = *config;
    if (meaning.is_object())
        meaning.erase("$schema");
    seen += shown + '\0' + sha256_file_hash(to_compact_json(meaning)) + '\0';
    add_mcp(*config, effects);
    add_plugins(*config, effects);
    add_commands(*config, "lsp", "language server", effects);
    add_commands(*config, "formatter", "formatter", effects);
    add_hooks(*config, effects);
    add_providers(*config, effects);
    add_instructions(*config, effects);
    add_agent_sections(*config, effects);
}

// The files below `kinds` folders of an .opencode folder whose names end in one of `endings`, as
// the server loads them, each named under `label`.
void add_folder_files(std::filesystem::path const& opencode, std::string const& shown,
                      std::vector<std::string> const& kinds, std::vector<std::string> const& endings,
                      std::string const& label, std::vector<std::string>& listed, std::string& seen) {
    std::vector<std::string> names;
    for (std::string const& kind : kinds) {
        std::error_code error;
        std::filesystem::recursive_directory_iterator entries(
            opencode / kind, std::filesystem::directory_options::skip_permission_denied, error);
        std::size_t walked = 0;
        for (; !error && entries != std::filesystem::recursive_directory_iterator();
             entries.increment(error)) {
            if (++walked > walked_entries_limit) {
                names.push_back(kind + "/…");
                break;
            }
            std::string const name = platform_string_to_text(entries->path().lexically_relative(opencode));
            if (std::ranges::any_of(endings,
                                    [&](std::string const& ending) { return name.ends_with(ending); }))
                names.push_back(name);
        }
    }
    std::ranges::sort(names);
    for (std::size_t index = 0; index < names.size(); ++index) {
        fingerprint_file(opencode / names[index], shown + "/" + names[index], seen);
        if (index < listed_files_limit)
            listed.push_back(label + " " + shown + "/" + names[index]);
        else if (index == listed_files_limit)
            listed.push_back("and " + std::to_string(names.size() - index) + " more");
    }
}

void add_opencode_folder(std::filesystem::path const& opencode, std::string const& shown,
                         platform::Environment const& variables, AgentConfigEffects& effects,
                         std::string& seen) {
    for (char const* name : {"opencode.jsonc", "opencode.json"})
        add_config_file(opencode / name, shown + "/" + name, variables, effects, seen);
    std::vector<std::string> const scripts = {".ts", ".js"};
    add_folder_files(opencode, shown, {"plugin", "plugins"}, scripts, "plugin", effects.programs, seen);
    add_folder_files(opencode, shown, {"tool", "tools"}, scripts, "tool", effects.programs, seen);
    add_folder_files(opencode, shown, {"agent", "agents", "mode", "modes"}, {".md"}, "agent", effects.agents,
                     seen);
    add_folder_files(opencode, shown, {"command", "commands"}, {".md"}, "command", effects.agents, seen);
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(opencode / "package.json", error))) {
        fingerprint_file(opencode / "package.json", shown + "/package.json", seen);
        effects.programs.push_back("package installation in " + shown + " (package.json)");
    }
}

std::filesystem::path canonical_or_normal(std::filesystem::path const& folder) {
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(folder, error);
    return error ? folder.lexically_normal() : canonical;
}

// The folder, then the folders above it, without the home folder and the root.
std::vector<std::filesystem::path> configuration_folders(std::filesystem::path const& folder) {
    std::vector<std::filesystem::path> folders;
    std::optional<std::filesystem::path> home;
    if (auto const found = home_dir())
        home = canonical_or_normal(*found);
    for (std::filesystem::path current = canonical_or_normal(folder); current != current.root_path();
         current = current.parent_path()) {
        if (current != home)
            folders.push_back(current);
    }
    return folders;
}

} // namespace

bool AgentConfigEffects::empty() const {
    return programs.empty() && requests.empty() && approvals.empty() && instructions.empty() &&
           agents.empty() && sharing.empty() && unreadable.empty();
}

AgentConfigEffects agent_config_effects(std::filesystem::path const& folder,
                                        platform::Environment const& variables) {
    AgentConfigEffects effects;
    std::string seen;
    auto const folders = configuration_folders(folder);
    auto const start = canonical_or_normal(folder);
    for (auto const& current : folders) {
        std::string prefix = platform_string_to_text(current.lexically_relative(start));
        prefix = prefix == "." ? "" : prefix + "/";
        for (char const* name : {"opencode.jsonc", "opencode.json"})
            add_config_file(current / name, prefix + name, variables, effects, seen);
        if (is_folder(current / ".opencode"))
            add_opencode_folder(current / ".opencode", prefix + ".opencode", variables, effects, seen);
    }
    effects.fingerprint = sha256_file_hash(seen);
    return effects;
}

} // namespace tamsu
