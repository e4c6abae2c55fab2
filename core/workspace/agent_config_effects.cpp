#include "core/workspace/agent_config_effects.h"

#include "core/support/files.h"
#include "core/support/hashing.h"
#include "core/support/json.h"
#include "core/support/path_text.h"
#include "core/support/safe_files.h"
#include "core/workspace/agent_config_settings.h"
#include "core/workspace/agent_config_text.h"
#include "core/workspace/locations.h"

#include <algorithm>
#include <array>
#include <map>

namespace tamsu {

namespace {

// A folder full of scripts is named by its first few of each kind; the rest are counted.
constexpr std::size_t listed_files_limit = 20;
// Entries looked at below one .opencode folder, so that a huge tree costs a bounded walk.
constexpr std::size_t walked_entries_limit = 2000;
// Files are fingerprinted by their content up to this size, beyond by size and time.
constexpr std::uint64_t content_limit = 1 << 20;

// The instruction files the server looks for in every folder of the walk (CLAUDE.md only when the
// launch does not switch it off, which ours does).
constexpr std::array instruction_names = {"AGENTS.md", "CONTEXT.md"};
// What a notebook's R reads in the folder it starts in.
constexpr std::array r_start_names = {".Rprofile", ".Renviron"};
// What the server writes into an .opencode folder as it installs there.
constexpr std::string_view server_gitignore =
    "node_modules\npackage.json\npackage-lock.json\nbun.lock\n.gitignore";

bool exists_here(std::filesystem::path const& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Adds `file`'s bytes, or that it is missing or unreadable, to what the fingerprint covers.
void fingerprint_file(std::filesystem::path const& file, std::string const& shown, std::string& seen) {
    seen += shown + '\0';
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
        // Not followed: what it leads to is named, so that leading elsewhere is seen.
        seen += "link:" + platform_string_to_text(std::filesystem::read_symlink(file, error));
    } else if (auto const opened = open_regular_file(file); !opened) {
        seen += "unreadable";
    } else if (auto text = read_descriptor(opened->get(), content_limit);
               text && text->size() <= content_limit) {
        seen += sha256_file_hash(*text);
    } else {
        auto const size = std::filesystem::file_size(file, error);
        auto const time = std::filesystem::last_write_time(file, error);
        seen += std::to_string(size) + "/" + std::to_string(time.time_since_epoch().count());
    }
    seen += '\0';
}

std::optional<std::string> small_text(std::filesystem::path const& file) {
    auto const opened = open_regular_file(file);
    if (!opened)
        return std::nullopt;
    auto text = read_descriptor(opened->get(), content_limit);
    if (!text || text->size() > content_limit)
        return std::nullopt;
    return std::move(*text);
}

void add_config_file(std::filesystem::path const& file, std::string const& shown,
                     platform::Environment const& variables, AgentConfigEffects& effects, std::string& seen) {
    if (!exists_here(file))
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
    meaning.erase("$schema");
    seen += shown + '\0' + sha256_file_hash(to_compact_json(meaning)) + '\0';
    add_config_settings(*config, shown, effects);
}

// The .opencode folder's package.json, without the one package the server adds itself; none
// when that is all it holds.
void add_package_file(std::filesystem::path const& file, std::string const& shown,
                      AgentConfigEffects& effects, std::string& seen) {
    auto const text = small_text(file);
    auto parsed = text ? parse_json(*text, DuplicateKeys::KeepLast) : Result<Json>(Error("unreadable"));
    if (!parsed || !parsed->is_object()) {
        fingerprint_file(file, shown, seen);
        effects.unreadable.push_back(shown);
        return;
    }
    Json meaning = std::move(*parsed);
    if (auto const dependencies = meaning.find("dependencies");
        dependencies != meaning.end() && dependencies->is_object()) {
        dependencies->erase("@opencode-ai/plugin");
        if (dependencies->empty())
            meaning.erase("dependencies");
    }
    if (meaning.empty())
        return;
    seen += shown + '\0' + sha256_file_hash(to_compact_json(meaning)) + '\0';
    if (Json const* dependencies = member_at(meaning, "dependencies");
        dependencies && dependencies->is_object())
        effects.programs.push_back("packages installed from " + shown + ": " + [&] {
            std::string names;
            for (auto const& [name, version] : dependencies->items())
                names += (names.empty() ? "" : ", ") + name;
            return names;
        }());
    else
        effects.other.push_back("file " + shown);
}

bool in_kind(std::string_view first, std::initializer_list<std::string_view> kinds) {
    return std::ranges::find(kinds, first) != kinds.end();
}

// Lists the items of one .opencode folder, naming the first few of each kind.
class Listing {
  public:
    void add(std::vector<std::string>& list, std::string text) {
        m_pending[&list].push_back(std::move(text));
    }
    void flush() {
        for (auto& [list, items] : m_pending) {
            for (std::size_t index = 0; index < items.size() && index < listed_files_limit; ++index)
                list->push_back(items[index]);
            if (items.size() > listed_files_limit)
                list->push_back("and " + std::to_string(items.size() - listed_files_limit) + " more");
        }
    }

  private:
    std::map<std::vector<std::string>*, std::vector<std::string>> m_pending;
};

// Names one file of an .opencode folder as the server takes it, by where it lies and its name.
void add_opencode_file(std::string const& relative, std::string const& shown, bool own_folder,
                       AgentConfigEffects& effects, Listing& listing) {
    std::filesystem::path const path(relative);
    std::string const first = platform_string_to_text(*path.begin());
    std::size_t const depth = static_cast<std::size_t>(std::distance(path.begin(), path.end()));
    std::string const ending = platform_string_to_text(path.extension());
    std::string const named = shown + "/" + relative;
    bool const script = ending == ".ts" || ending == ".js";
    if (depth == 2 && script && in_kind(first, {"plugin", "plugins"}))
        listing.add(effects.programs, "plugin " + named);
    else if (depth == 2 && script && in_kind(first, {"tool", "tools"}))
        listing.add(effects.programs, "tool " + named);
    else if (ending == ".md" &&
             (in_kind(first, {"agent", "agents"}) || (depth == 2 && in_kind(first, {"mode", "modes"}))))
        listing.add(effects.agents, "agent " + named);
    else if (ending == ".md" && in_kind(first, {"command", "commands"}))
        listing.add(effects.agents, "command " + named);
    else if (path.filename() == "SKILL.md" && in_kind(first, {"skill", "skills"}))
        // The launch that withholds the folders' configuration still names their skills folder.
        listing.add(own_folder && first == "skills" ? effects.read_while_untrusted : effects.instructions,
                    "skill " + named);
    else if (relative == ".npmrc")
        listing.add(effects.requests, "package-manager settings " + named);
    else
        listing.add(effects.other, "file " + named);
}

void add_opencode_folder(std::filesystem::path const& opencode, std::string const& shown, bool own_folder,
                         platform::Environment const& variables, AgentConfigEffects& effects,
                         std::string& seen) {
    // The server installs its plugin package here whatever the folder holds, with the npm settings
    // of the folder and those above it.
    effects.programs.push_back("package installation in " + shown);
    for (char const* name : {"opencode.jsonc", "opencode.json"})
        add_config_file(opencode / name, shown + "/" + name, variables, effects, seen);

    std::vector<std::string> files;
    bool cut_short = false;
    std::error_code error;
    std::filesystem::recursive_directory_iterator entries(
        opencode, std::filesystem::directory_options::skip_permission_denied, error);
    std::size_t walked = 0;
    for (; !error && entries != std::filesystem::recursive_directory_iterator(); entries.increment(error)) {
        if (++walked > walked_entries_limit) {
            cut_short = true;
            break;
        }
        std::string const relative = platform_string_to_text(entries->path().lexically_relative(opencode));
        auto const status = entries->symlink_status(error);
        if (std::filesystem::is_directory(status)) {
            // What the server installed; the packages it holds are the package file's.
            if (relative == "node_modules")
                entries.disable_recursion_pending();
            continue;
        }
        if (entries.depth() == 0 && (relative == "opencode.json" || relative == "opencode.jsonc" ||
                                     relative == "package-lock.json" || relative == "bun.lock"))
            continue;
        if (relative == ".gitignore" && small_text(entries->path()) == std::string(server_gitignore))
            continue;
        files.push_back(relative);
    }
    std::ranges::sort(files);
    Listing listing;
    for (std::string const& relative : files) {
        if (relative == "package.json") {
            add_package_file(opencode / relative, shown + "/package.json", effects, seen);
            continue;
        }
        fingerprint_file(opencode / relative, shown + "/" + relative, seen);
        std::error_code link_error;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(opencode / relative, link_error)))
            listing.add(effects.other, "link " + shown + "/" + relative);
        else
            add_opencode_file(relative, shown, own_folder, effects, listing);
    }
    listing.flush();
    if (cut_short || error) {
        seen += shown + '\0' + "cut short" + '\0';
        effects.other.push_back("more files in " + shown + " than are looked at");
    }
}

// A file the server or R reads as a whole, named by `label`.
void add_named_file(std::filesystem::path const& file, std::string const& shown, std::string const& label,
                    std::vector<std::string>& list, std::string& seen) {
    if (!exists_here(file))
        return;
    fingerprint_file(file, shown, seen);
    list.push_back(label + " " + shown);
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
           agents.empty() && sharing.empty() && unreadable.empty() && other.empty() &&
           read_while_untrusted.empty();
}

AgentConfigEffects agent_config_effects(std::filesystem::path const& folder,
                                        platform::Environment const& variables) {
    AgentConfigEffects effects;
    std::string seen;
    auto const start = canonical_or_normal(folder);
    for (char const* name : r_start_names)
        add_named_file(start / name, name, "R start file", effects.programs, seen);
    // npm reads the settings of the folder it installs in and of those above it.
    bool installs_below = false;
    for (auto const& current : configuration_folders(folder)) {
        std::string prefix = platform_string_to_text(current.lexically_relative(start));
        prefix = prefix == "." ? "" : prefix + "/";
        for (char const* name : {"opencode.jsonc", "opencode.json"})
            add_config_file(current / name, prefix + name, variables, effects, seen);
        for (char const* name : instruction_names)
            add_named_file(current / name, prefix + name, "instructions", effects.instructions, seen);
        if (is_folder(current / ".opencode")) {
            add_opencode_folder(current / ".opencode", prefix + ".opencode", current == start, variables,
                                effects, seen);
            installs_below = true;
        }
        if (installs_below)
            add_named_file(current / ".npmrc", prefix + ".npmrc", "package-manager settings",
                           effects.requests, seen);
    }
    effects.fingerprint = sha256_file_hash(seen);
    return effects;
}

bool carries_agent_configuration(std::filesystem::path const& folder) {
    auto const names = {"opencode.json", "opencode.jsonc", ".opencode"};
    return std::ranges::any_of(names, [&](char const* name) { return exists_here(folder / name); }) ||
           std::ranges::any_of(instruction_names,
                               [&](char const* name) { return exists_here(folder / name); }) ||
           std::ranges::any_of(r_start_names, [&](char const* name) { return exists_here(folder / name); });
}

} // namespace tamsu
