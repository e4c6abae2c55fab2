/*
 * Reads and changes single settings in the agent's configuration file. A setter reads the whole
 * text, has an editor change it, replaces the file and relaunches the server if one is running, so
 * that the setting takes effect. An unreadable file stops a setter with an error before anything
 * is written, whereas a getter falls back to the answer for an empty configuration.
 */
#include "core/runtime/agent_settings.h"

#include "core/config/agent_config_file.h"
#include "core/config/agent_models.h"
#include "core/config/approval.h"
#include "core/config/instructions.h"
#include "core/config/providers.h"
#include "core/environment/runtime_paths.h"
#include "core/runtime/memory_files.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/utf8.h"

#include <algorithm>

namespace tamsu {

namespace fs = std::filesystem;

namespace {

// symlink_status does not follow links, so a link to nowhere counts as present and leads to a read
// error instead of being replaced. A check that fails for another reason, such as a denied folder,
// does not count as missing either.
bool is_missing(fs::path const& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::not_found;
}

// The file's text, the empty text for a missing file. A file that is there but unreadable is an
// error, so that no setter replaces the user's configuration by one holding only its own setting.
Result<std::string> read_config_text(fs::path const& path) {
    if (is_missing(path))
        return std::string();
    auto text = read_file(path);
    if (!text)
        return text.error().with_prefix("could not read the agent configuration: ");
    if (!is_valid_utf8(*text))
        return Error("could not read the agent configuration: it is not UTF-8 text");
    return std::move(*text);
}

// For the getters, which answer as for a missing file whatever the problem.
std::string config_text_or_empty(AppEnv const& env) {
    return read_config_text(opencode_config_path(env)).value_or(std::string());
}

// Both memory functions take the path from here, so the text that one looks for is the text that
// the other writes.
std::string memory_path_text(AppEnv const& env) {
    std::string path = platform_string_to_text(global_memory_path(env));
    std::ranges::replace(path, '\\', '/');
    return path;
}

// Writes the new text and relaunches a running server: its base URL, or none.
Result<std::optional<std::string>> replace_and_relaunch(EnvState const& env, fs::path const& path,
                                                        std::string_view text) {
    // Provider keys and connector tokens live here: its owner alone may read it.
    TRY(write_file_atomic(path, text, FileAccess::OwnerOnly));
    // Runs after the write, so the new server starts on the new text. If the relaunch fails, the
    // caller gets an error although the file has already changed.
    return relaunch_runtime_if_running(env);
}

// Gives callers one string for both outcomes: the base URL after a relaunch, or the
// configuration's path when no server was running.
std::string url_or_path(std::optional<std::string> const& relaunched, fs::path const& path) {
    return relaunched ? *relaunched : platform_string_to_text(path);
}

} // namespace

Json read_agent_members(AppEnv const& env, std::string_view member) {
    Json answer = Json::object();
    for (auto& [agent, value] : read_config_models(config_text_or_empty(env), member))
        answer[agent] = value;
    return answer;
}

Result<void> write_agent_member(EnvState const& env, std::string_view agent, std::string_view member,
                                std::string_view value) {
    fs::path const path = opencode_config_path(*env);
    std::string const text = TRY(read_config_text(path));
    // An empty value is passed on as none, which asks for no setting at all instead of an empty
    // one.
    std::optional<std::string_view> const wanted = value.empty() ? std::nullopt : std::optional(value);
    std::string const changed = set_agent_config_value(text, agent, member, wanted);
    // Saving the value that is already there ends here, so a running server is not interrupted for
    // nothing.
    if (changed == text)
        return {};
    TRY(replace_and_relaunch(env, path, changed));
    return {};
}

// The fallback is the same mode that the launch writes into a configuration without one.
std::string read_approval_mode(AppEnv const& env) {
    return read_bash_approval(config_text_or_empty(env)).value_or("approve");
}

Result<std::string> write_approval_mode(EnvState const& env, std::string_view mode) {
    fs::path const path = opencode_config_path(*env);
    std::string const text = TRY(read_config_text(path));
    // The result is not compared with the old text, so choosing the current mode again still
    // writes the file and relaunches a running server.
    std::string const changed = TRY(write_bash_permissions(text, mode));
    return url_or_path(TRY(replace_and_relaunch(env, path, changed)), path);
}

bool memory_enabled(AppEnv const& env) {
    return has_memory_instruction(config_text_or_empty(env), memory_path_text(env));
}

Result<void> write_memory_enabled(EnvState const& env, bool enabled) {
    fs::path const path = opencode_config_path(*env);
    std::string const text = TRY(read_config_text(path));
    auto const changed = set_memory_instruction(text, memory_path_text(*env), enabled);
    // None means that there is nothing to write, and the server is left running as it is.
    if (!changed)
        return {};
    TRY(replace_and_relaunch(env, path, *changed));
    return {};
}

Result<std::string> configure_provider(EnvState const& env, std::string_view provider,
                                       std::string_view api_key, std::string_view model,
                                       std::optional<std::string_view> base_url) {
    fs::path const path = profile_config_dir(*env) / "opencode.json";
    std::string const text = TRY(read_config_text(path));
    std::string const changed = TRY(write_provider_entry(text, provider, api_key, model, base_url));
    return url_or_path(TRY(replace_and_relaunch(env, path, changed)), path);
}

Result<void> remove_config_key(EnvState const& env, std::string_view section, std::string_view key) {
    // Other sections are refused before any file is looked at.
    if (section != "mcp" && section != "provider")
        return Error("section \"" + std::string(section) + "\" is not removable");
    fs::path const folder = profile_config_dir(*env);
    // When both files exist, opencode.jsonc is the one edited and opencode.json is left alone.
    fs::path path = folder / "opencode.jsonc";
    if (!is_file(path))
        path = folder / "opencode.json";
    if (!is_file(path))
        return Error("no global OpenCode config found");

    std::string const text = TRY(read_file(path));
    // The file is written anew from the parsed tree, so one that is not plain JSON is refused
    // instead of losing what the tree cannot hold. Of a repeated key only the last value survives
    // the rewrite.
    auto parsed = parse_json(text, DuplicateKeys::KeepLast);
    if (!parsed)
        return parsed.error().with_prefix("config is not plain JSON: ");
    Json& root = *parsed;
    Json* entries = root.is_object() ? object_at(root, std::string(section).c_str()) : nullptr;
    // A root that is no object, a missing section and a missing key all end in this one error,
    // with the file untouched.
    if (!entries || !entries->is_object() || !has_member(*entries, key))
        return Error("\"" + std::string(key) + "\" is not in the config's " + std::string(section) +
                     " section");
    // entries points into root, so the removal shows in the text written next.
    remove_member(*entries, key);
    TRY(replace_and_relaunch(env, path, config_to_text(root)));
    return {};
}

} // namespace tamsu
