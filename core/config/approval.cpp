/*
 * Translates between an approval mode and the "permission" section of the agent's configuration.
 * The mode is not stored under a name of its own but read from the shape of the section, so the
 * writer and the reader must agree on that shape. Choosing a mode replaces the whole section,
 * while the top-ups only add rules that are missing and leave existing ones alone. A top-up that
 * returns nothing has nothing to save.
 */
#include "core/config/approval.h"

#include "core/config/agent_config_file.h"
#include "core/support/utf8.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace tamsu {

namespace {

// Commands that delete, change rights, stop processes, install packages, reach other machines,
// push or submit jobs: the agent asks before running them.
constexpr std::array<std::string_view, 44> dangerous_command_prefixes = {"rm",
                                                                         "rmdir",
                                                                         "shred",
                                                                         "git clean",
                                                                         "sudo",
                                                                         "su",
                                                                         "chmod",
                                                                         "chown",
                                                                         "kill",
                                                                         "pkill",
                                                                         "killall",
                                                                         "launchctl",
                                                                         "systemctl",
                                                                         "crontab",
                                                                         "osascript",
                                                                         "diskutil",
                                                                         "dd",
                                                                         "pip install",
                                                                         "pip3 install",
                                                                         "uv add",
                                                                         "uv pip install",
                                                                         "npm install",
                                                                         "npm i",
                                                                         "pnpm add",
                                                                         "pnpm install",
                                                                         "yarn add",
                                                                         "conda install",
                                                                         "mamba install",
                                                                         "brew install",
                                                                         "cargo install",
                                                                         "gem install",
                                                                         "apt install",
                                                                         "apt-get install",
                                                                         "ssh",
                                                                         "scp",
                                                                         "sftp",
                                                                         "rsync",
                                                                         "curl",
                                                                         "wget",
                                                                         "nc",
                                                                         "git push",
                                                                         "modal",
                                                                         "sbatch",
                                                                         "ego-browser"};

// Keys of the tool rules. The star is plain text to this code: a rule counts as present only when
// its key is spelled exactly like this.
constexpr char const* browser_tools_rule = "veyra-browser_agent_browser_*";
constexpr char const* computer_rule = "computer";
constexpr char const* paper_search_rule = "paper-search_call_tool";

Json allow_everywhere() {
    // The inner pair is a key and its value, so this is the object {"*": "allow"}.
    return Json{{"*", "allow"}};
}

// The root's "permission" object when the mode is "approve", for the top-ups that only add.
std::optional<Json> root_in_approve_mode(std::string_view text) {
    auto const mode = read_bash_approval(text);
    // "approve" is reported only when "bash" is an object, and ask_dangerous_bash relies on that
    // when it adds its patterns.
    if (mode != "approve")
        return std::nullopt;
    auto root = parse_for_editor(text);
    if (!root || !has_member(*root, "permission") || !(*root)["permission"].is_object())
        return std::nullopt;
    return root;
}

std::optional<std::string> ask_for(std::string_view text, char const* rule) {
    auto root = root_in_approve_mode(text);
    if (!root)
        return std::nullopt;
    Json& permission = (*root)["permission"];
    // A rule that is already there stays, whatever its value, so a user's own "allow" is not
    // turned back into "ask".
    if (permission.contains(rule))
        return std::nullopt;
    permission[rule] = "ask";
    return config_to_text(*root);
}

} // namespace

std::optional<std::string> read_bash_approval(std::string_view text) {
    auto const root = parse_for_editor(text);
    if (!root || !has_member(*root, "permission"))
        return std::nullopt;
    Json const& permission = (*root)["permission"];
    // Only the kind of value counts, not what it holds: {"bash": {}} gives "approve", while
    // {"bash": "ask"} or a section that is a plain string gives "full". No section, or a text that
    // does not parse, gives nothing.
    if (permission.is_object() && permission.contains("bash") && permission["bash"].is_object())
        return "approve";
    return "full";
}

Result<std::string> write_bash_permissions(std::string_view text, std::string_view mode) {
    // The new section is built before the text is read, so an unknown mode is refused whatever the
    // configuration holds.
    Json permission = Json::object();
    if (mode == "approve") {
        Json bash = Json::object();
        for (auto const& pattern : all_dangerous_command_patterns())
            bash[pattern] = "ask";
        // This object is what read_bash_approval later recognises as "approve".
        permission["bash"] = std::move(bash);
        permission["webfetch"] = "ask";
        permission["external_directory"] = temp_directory_rules();
        permission[browser_tools_rule] = "ask";
        permission[computer_rule] = "ask";
        permission[paper_search_rule] = "ask";
    } else if (mode == "full") {
        // Leaving out "bash" is what makes read_bash_approval report "full" afterwards.
        permission["external_directory"] = allow_everywhere();
    } else {
        return Error("unknown approval mode \"" + std::string(mode) + "\"");
    }
    // Uses parse_agent_config and not parse_for_editor, so the parse error goes back to the caller
    // instead of to standard error. The rest of the root is kept; only "permission" is replaced,
    // with any rules the user had added to it.
    auto root = parse_agent_config(text);
    if (!root)
        return Error("invalid existing config: " + root.error().text());
    (*root)["permission"] = std::move(permission);
    return config_to_text(*root);
}

std::optional<std::string> allow_temp_directories(std::string_view text) {
    auto const mode = read_bash_approval(text);
    if (!mode)
        return std::nullopt;
    auto root = parse_for_editor(text);
    if (!root || !has_member(*root, "permission"))
        return std::nullopt;
    Json& permission = (*root)["permission"];
    if (!permission.is_object() || permission.contains("external_directory"))
        return std::nullopt;
    // The rule follows the mode, as in write_bash_permissions: everything is allowed in "full",
    // only the temporary directory in "approve".
    permission["external_directory"] = *mode == "full" ? allow_everywhere() : temp_directory_rules();
    return config_to_text(*root);
}

std::optional<std::string> ask_browser_tools(std::string_view text) {
    return ask_for(text, browser_tools_rule);
}

std::optional<std::string> ask_computer_tool(std::string_view text) {
    return ask_for(text, computer_rule);
}

std::optional<std::string> ask_paper_search_call(std::string_view text) {
    return ask_for(text, paper_search_rule);
}

std::optional<std::string> ask_dangerous_bash(std::string_view text) {
    auto root = root_in_approve_mode(text);
    if (!root)
        return std::nullopt;
    Json& bash = (*root)["permission"]["bash"];
    bool added = false;
    // Only missing patterns are added, so a section written from a shorter command table gains the
    // new ones while the answers already chosen for the others stay.
    for (auto const& pattern : all_dangerous_command_patterns()) {
        if (!bash.contains(pattern)) {
            bash[pattern] = "ask";
            added = true;
        }
    }
    // With every pattern in place the text is not written anew, which spares the user's comments
    // and layout.
    if (!added)
        return std::nullopt;
    return config_to_text(*root);
}

Json temp_directory_rules() {
    std::error_code error;
    // The overload with an error code reports a failure without throwing. The folder is then taken
    // as empty, which yields an empty rule object.
    auto const folder = std::filesystem::temp_directory_path(error);
    return temp_directory_rules_for(error ? std::string() : decode_utf8_lossy(folder.native()));
}

Json temp_directory_rules_for(std::string_view folder) {
    std::vector<std::string> variants;
    push_temp_dir_variants(variants, folder);
    Json rules = Json::object();
    for (auto const& variant : variants) {
        rules[variant + "/*"] = "allow";
        rules[variant + "/**"] = "allow";
    }
    return rules;
}

// Adds the folder and, for the macOS directories that are links into /private, its other spelling,
// because a path may turn up under either name. Slashes are made uniform first, so "/tmp/" and
// "/tmp" count as the same folder.
void push_temp_dir_variants(std::vector<std::string>& variants, std::string_view folder) {
    std::string text(folder);
    std::ranges::replace(text, '\\', '/');
    while (text.ends_with('/'))
        text.pop_back();
    if (text.empty() || std::ranges::find(variants, text) != variants.end())
        return;
    variants.push_back(text);
    // substr(5) cuts off "/var/", so "/var/folders/x" becomes "/private/var/folders/x". The
    // recursion goes one step deep, since a text that begins with "/private/" meets neither
    // condition.
    if (text.size() > 4 && text.starts_with("/var/"))
        push_temp_dir_variants(variants, "/private/var/" + text.substr(5));
    else if (text == "/tmp")
        push_temp_dir_variants(variants, "/private/tmp");
}

std::vector<std::string> dangerous_command_patterns(std::string_view prefix) {
    std::string const command(prefix);
    return {command + " *", "* " + command + " *", "*/" + command + " *"};
}

std::vector<std::string> all_dangerous_command_patterns() {
    std::vector<std::string> patterns;
    // Three patterns for each prefix: 44 prefixes give 132.
    patterns.reserve(dangerous_command_prefixes.size() * 3);
    for (auto const prefix : dangerous_command_prefixes)
        std::ranges::move(dangerous_command_patterns(prefix), std::back_inserter(patterns));
    return patterns;
}

} // namespace tamsu
