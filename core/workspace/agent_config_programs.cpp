/*
 * Gathers lines of text naming the programs that the agent configuration in and above a folder
 * would start. The public function at the end walks upwards from the folder, reads the
 * configuration files of each folder it visits and of its .opencode folder, then adds the scripts
 * and the package installation found there. The helpers append to one shared list, so the order of
 * calls is the order shown: nearest folder first, configuration files before scripts. Repeats are
 * not merged, so a plugin named in two files is listed twice.
 */
#include "core/workspace/agent_config_programs.h"

#include "core/support/files.h"
#include "core/support/json.h"
#include "core/support/path_text.h"
#include "core/support/safe_files.h"
#include "core/workspace/locations.h"

#include <algorithm>

namespace tamsu {

namespace {

// Far beyond any hand-written configuration; a larger file is not read and so counts whole.
constexpr std::uint64_t config_size_limit = 1 << 20;
// A folder full of scripts is named by its first few; the rest are counted.
constexpr std::size_t listed_files_limit = 20;

std::string quoted(std::string const& text) {
    return "\"" + text + "\"";
}

// Pieces that are not strings are left out, so ["node", 3, "x.js"] gives "node x.js"; a value that
// is neither string nor array gives an empty text, and the entry is still listed by its name.
std::string command_text(Json const& command) {
    if (command.is_string())
        return command.get<std::string>();
    std::string text;
    if (command.is_array()) {
        for (auto const& piece : command) {
            if (!piece.is_string())
                continue;
            if (!text.empty())
                text += ' ';
            text += piece.get<std::string>();
        }
    }
    return text;
}

// The entries of a section ("mcp", "lsp", "formatter") that name a command to start.
void add_commands(Json const& config, char const* section, std::string const& kind,
                  std::vector<std::string>& programs) {
    auto const found = config.find(section);
    if (found == config.end() || !found->is_object())
        return;
    for (auto const& [name, entry] : found->items()) {
        if (!entry.is_object())
            continue;
        auto const command = entry.find("command");
        // An entry without a command, such as a remote server given by its address, starts nothing
        // and is passed over.
        if (command == entry.end())
            continue;
        programs.push_back(kind + " " + quoted(name) + ": " + command_text(*command));
    }
}

void add_config_file_programs(std::filesystem::path const& file, std::string const& shown,
                              std::vector<std::string>& programs) {
    std::error_code error;
    // The link itself is looked at, not its target: a dangling link counts as present, so failing
    // to read it is reported and not taken for a missing file.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error)))
        return;
    std::optional<Json> config;
    if (auto opened = open_regular_file(file)) {
        auto text = read_descriptor(opened->get(), config_size_limit);
        if (text && text->size() <= config_size_limit) {
            // The server reads its files with comments allowed.
            Json parsed = Json::parse(*text, nullptr, false, true);
            if (!parsed.is_discarded() && parsed.is_object())
                config = std::move(parsed);
        }
    }
    // Reached alike by a file that cannot be opened, one above the size limit, broken JSON and
    // JSON whose top level is not an object; each leaves one line instead of passing for a file
    // that starts nothing.
    if (!config) {
        programs.push_back("configuration " + shown + " (could not be read)");
        return;
    }
    add_commands(*config, "mcp", "MCP server", programs);
    if (auto const plugins = config->find("plugin"); plugins != config->end() && plugins->is_array()) {
        for (auto const& plugin : *plugins) {
            // A plugin is named by its package, alone or with its options.
            Json const& spec = plugin.is_array() && !plugin.empty() ? plugin.front() : plugin;
            if (spec.is_string())
                programs.push_back("plugin " + quoted(spec.get<std::string>()));
        }
    }
    add_commands(*config, "lsp", "language server", programs);
    add_commands(*config, "formatter", "formatter", programs);
}

// The script files the server loads from `kind` folders (say "plugin" and "plugins").
void add_script_files(std::filesystem::path const& opencode, std::string const& shown,
                      std::string const& kind, std::vector<std::string>& programs) {
    std::vector<std::string> names;
    for (std::string const& folder : {kind, kind + "s"}) {
        std::error_code error;
        std::filesystem::directory_iterator entries(opencode / folder, error);
        if (error)
            continue;
        for (auto const& entry : entries) {
            std::string const name = platform_string_to_text(entry.path().filename());
            if (name.ends_with(".ts") || name.ends_with(".js"))
                names.push_back(shown + "/" + folder + "/" + name);
        }
    }
    // Directory order is unspecified; sorting keeps the output stable, and with it the choice of
    // names that fall under the limit.
    std::ranges::sort(names);
    for (std::size_t index = 0; index < names.size(); ++index) {
        // With 23 scripts the first 20 are named and index 20 adds "and 3 more"; with exactly 20
        // the loop ends before this is met.
        if (index == listed_files_limit) {
            programs.push_back("and " + std::to_string(names.size() - index) + " more " + kind + "s");
            break;
        }
        programs.push_back(kind + " " + names[index]);
    }
}

// The folder, then the folders above it that the server reads configuration from: up to the one
// that holds the repository, and never the home folder or the root, whose configuration is the
// user's own.
std::vector<std::filesystem::path> configuration_folders(std::filesystem::path const& folder) {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    // Links and dots are resolved here and for the home folder below, since the two are compared
    // as paths and would otherwise fail to match.
    std::filesystem::path current = std::filesystem::weakly_canonical(folder, error);
    if (error)
        current = folder;
    std::optional<std::filesystem::path> home;
    if (auto const found = home_dir())
        home = std::filesystem::weakly_canonical(*found, error);
    while (true) {
        // Tested before adding, so the home folder and the root stay out, and starting in either
        // gives an empty list. An unknown home matches no path.
        if (current == current.root_path() || current == home)
            break;
        folders.push_back(current);
        // Tested after adding, so the folder with .git is itself included: from repo/a/b with
        // repo/.git the result is b, a, repo. A .git file counts as well as a folder.
        if (std::filesystem::exists(current / ".git", error))
            break;
        current = current.parent_path();
    }
    return folders;
}

} // namespace

std::vector<std::string> agent_config_programs(std::filesystem::path const& folder) {
    std::vector<std::string> programs;
    auto const folders = configuration_folders(folder);
    if (folders.empty())
        return programs;
    for (auto const& current : folders) {
        // Names are relative to the starting folder: it gets no prefix, its parent "../", the next
        // one up "../../".
        std::string prefix = platform_string_to_text(current.lexically_relative(folders.front()));
        prefix = prefix == "." ? "" : prefix + "/";
        for (char const* name : {"opencode.json", "opencode.jsonc"})
            add_config_file_programs(current / name, prefix + name, programs);
        std::filesystem::path const opencode = current / ".opencode";
        if (!is_folder(opencode))
            continue;
        std::string const shown = prefix + ".opencode";
        for (char const* name : {"opencode.json", "opencode.jsonc"})
            add_config_file_programs(opencode / name, shown + "/" + name, programs);
        add_script_files(opencode, shown, "plugin", programs);
        add_script_files(opencode, shown, "tool", programs);
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(opencode / "package.json", error)))
            programs.push_back("package installation in " + shown + " (package.json)");
    }
    return programs;
}

} // namespace tamsu
