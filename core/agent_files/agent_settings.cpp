/*
 * Reads and changes the settings that the application manages in the agent's configuration. The
 * setters share one path: each hands an edit function to edit_config_file, which reads, edits and
 * writes the file under the configuration lock, and relaunches the agent server once that lock is
 * released. An edit function answers the new text, nothing to leave the file alone, or an error,
 * which ends the setter before the write. The getters take no lock and fall back to an empty
 * configuration when the file cannot be read.
 */
#include "core/agent_files/agent_settings.h"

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
#include <functional>
#include <mutex>

namespace tamsu {

namespace fs = std::filesystem;

namespace {

// The link itself is examined, so a dangling symbolic link is not missing: it goes on to read_file
// instead of passing for an empty configuration. A status that cannot be determined is not
// "missing" either.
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
    // Dropping the error is acceptable only because the getters write nothing back; a setter must
    // use read_config_text itself.
    return read_config_text(opencode_config_path(env)).value_or(std::string());
}

// The getter and the setter of the memory instruction both use this form with forward slashes. If
// they differed, an instruction written by one would not be found by the other.
std::string memory_path_text(AppEnv const& env) {
    std::string path = platform_string_to_text(global_memory_path(env));
    std::ranges::replace(path, '\\', '/');
    return path;
}

using Edit = std::function<Result<std::optional<std::string>>(std::string const&)>;

// Reads the file, asks `edit` for its new text (none: leave it) and writes that, all under the
// configuration lock; whether it wrote.
Result<bool> edit_config_file(fs::path const& path, Edit const& edit) {
    // Held from the read to the end of the write, so that no other holder of the lock can change
    // the file in between and have its change overwritten. Each early return by TRY releases it.
    std::lock_guard const lock(agent_config_lock());
    std::string const text = TRY(read_config_text(path));
    auto const changed = TRY(edit(text));
    if (!changed)
        return false;
    // Provider keys and connector tokens live here: its owner alone may read it.
    TRY(write_file_atomic(path, *changed, FileAccess::OwnerOnly));
    return true;
}

// After the lock is released: the launch edits the file under it.
Result<std::optional<std::string>> relaunch(EnvState const& env) {
    return relaunch_runtime_if_running(env);
}

// The setters that answer a text give the server's base URL when one was relaunched, and otherwise
// the path of the file they wrote.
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
    // set_agent_config_value takes a missing value as the request to remove the member, so the
    // empty text is translated here.
    std::optional<std::string_view> const wanted = value.empty() ? std::nullopt : std::optional(value);
    bool const written = TRY(edit_config_file(
        opencode_config_path(*env), [&](std::string const& text) -> Result<std::optional<std::string>> {
            std::string changed = set_agent_config_value(text, agent, member, wanted);
            // Equal text means the setting already had this value. Answering nothing makes
            // edit_config_file return false, which also skips the relaunch below.
            if (changed == text)
                return std::optional<std::string>();
            return std::optional(std::move(changed));
        }));
    if (written)
        TRY(relaunch(env));
    return {};
}

std::string read_approval_mode(AppEnv const& env) {
    // A configuration without a recognised approval setting, or one that cannot be read, counts as
    // "approve".
    return read_bash_approval(config_text_or_empty(env)).value_or("approve");
}

Result<std::string> write_approval_mode(EnvState const& env, std::string_view mode) {
    fs::path const path = opencode_config_path(*env);
    auto const edit = [&](std::string const& text) -> Result<std::optional<std::string>> {
        return std::optional(TRY(write_bash_permissions(text, mode)));
    };
    // The returned flag is not needed: this edit never answers "leave the file", so success means
    // that it was written.
    TRY(edit_config_file(path, edit));
    return url_or_path(TRY(relaunch(env)), path);
}

bool memory_enabled(AppEnv const& env) {
    return has_memory_instruction(config_text_or_empty(env), memory_path_text(env));
}

Result<void> write_memory_enabled(EnvState const& env, bool enabled) {
    // Worked out before the lock is taken; the edit function only borrows it, which is enough
    // because edit_config_file runs the edit before it returns.
    std::string const memory = memory_path_text(*env);
    bool const written = TRY(edit_config_file(
        opencode_config_path(*env), [&](std::string const& text) -> Result<std::optional<std::string>> {
            return set_memory_instruction(text, memory, enabled);
        }));
    if (written)
        TRY(relaunch(env));
    return {};
}

Result<std::string> configure_provider(EnvState const& env, std::string_view provider,
                                       std::string_view api_key, std::string_view model,
                                       std::optional<std::string_view> base_url) {
    // The name is fixed here and not asked of opencode_config_path, so this setter edits
    // opencode.json even when an opencode.jsonc lies beside it.
    fs::path const path = profile_config_dir(*env) / "opencode.json";
    auto const edit = [&](std::string const& text) -> Result<std::optional<std::string>> {
        return std::optional(TRY(write_provider_entry(text, provider, api_key, model, base_url)));
    };
    TRY(edit_config_file(path, edit));
    return url_or_path(TRY(relaunch(env)), path);
}

Result<void> remove_config_key(EnvState const& env, std::string_view section, std::string_view key) {
    // Refused before any file is looked at, so the other sections of the configuration cannot be
    // removed through this function.
    if (section != "mcp" && section != "provider")
        return Error("section \"" + std::string(section) + "\" is not removable");
    fs::path const folder = profile_config_dir(*env);
    fs::path path = folder / "opencode.jsonc";
    // opencode.jsonc wins when both files exist; only the chosen file is searched for the key.
    if (!is_file(path))
        path = folder / "opencode.json";
    if (!is_file(path))
        return Error("no global OpenCode config found");

    auto const edit = [&](std::string const& text) -> Result<std::optional<std::string>> {
        auto parsed = parse_json(text, DuplicateKeys::KeepLast);
        if (!parsed)
            return parsed.error().with_prefix("config is not plain JSON: ");
        Json& root = *parsed;
        // A root that is no object, a missing section and a missing key all end in the same error,
        // and the file stays untouched. `entries` points into `root`, so removing the member there
        // changes what is serialised below.
        Json* entries = root.is_object() ? object_at(root, std::string(section).c_str()) : nullptr;
        if (!entries || !entries->is_object() || !has_member(*entries, key))
            return Error("\"" + std::string(key) + "\" is not in the config's " + std::string(section) +
                         " section");
        remove_member(*entries, key);
        return std::optional(config_to_text(root));
    };
    TRY(edit_config_file(path, edit));
    TRY(relaunch(env));
    return {};
}

} // namespace tamsu
