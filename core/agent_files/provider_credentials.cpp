/*
 * Locates the agent server's credentials file in the profile, answers whether it names a provider,
 * and can replace it with the one from the user's own opencode installation. An import picks the
 * first candidate that exists, copies it whole without merging, and then relaunches a running
 * server.
 */
#include "core/agent_files/provider_credentials.h"

#include "core/environment/runtime_paths.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/support/files.h"
#include "core/support/json.h"
#include "core/support/utf8.h"

#include <cstdlib>

namespace tamsu {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> variable(char const* name) {
    char const* value = std::getenv(name);
    if (!value || !is_valid_utf8(value))
        return std::nullopt;
    return std::string(value);
}

// The order is the precedence: the first of these that exists is used, so an explicit
// XDG_DATA_HOME comes before the default folder below HOME. Unset variables add no candidate.
std::vector<fs::path> user_auth_candidates() {
    std::vector<fs::path> candidates;
    if (auto data = variable("XDG_DATA_HOME"); data && !data->empty())
        candidates.push_back(fs::path(*data) / "opencode" / "auth.json");
    if (auto home = variable("HOME"))
        candidates.push_back(fs::path(*home) / ".local/share/opencode/auth.json");
    if (auto roaming = variable("APPDATA"))
        candidates.push_back(fs::path(*roaming) / "opencode" / "auth.json");
    return candidates;
}

} // namespace

fs::path profile_auth_path(AppEnv const& env) {
    return runtime_xdg_data_dir(env) / "opencode" / "auth.json";
}

std::optional<fs::path> first_existing_path(std::vector<fs::path> const& paths) {
    for (fs::path const& path : paths) {
        std::error_code error;
        // The status follows symbolic links, so a dangling link is passed over, as is a path whose
        // status cannot be read.
        if (fs::exists(fs::status(path, error)) && !error)
            return path;
    }
    return std::nullopt;
}

bool provider_auth_present(AppEnv const& env, std::string_view provider_id) {
    auto const text = read_file(profile_auth_path(env));
    if (!text)
        return false;
    auto const root = parse_json(*text, DuplicateKeys::KeepLast);
    // Only the presence of the member is tested; its content is not looked at.
    return root && root->is_object() && root->contains(provider_id);
}

Result<bool> import_user_opencode_auth(EnvState const& env) {
    auto const source = first_existing_path(user_auth_candidates());
    if (!source)
        return false;
    fs::path const target = profile_auth_path(*env);
    TRY(create_folders(target.parent_path()));
    // Copied as bytes into a file only the user may read: it holds API keys and tokens.
    auto const content = read_file(*source);
    if (!content)
        return content.error().with_prefix("copy failed: ");
    auto const written = write_file_durably(target, *content, FileAccess::OwnerOnly);
    if (!written)
        return written.error().with_prefix("copy failed: ");
    // Comes after the write, so that the new server process finds the imported file. If the
    // relaunch fails, the caller gets an error although the credentials are already replaced.
    TRY(relaunch_runtime_if_running(env));
    return true;
}

} // namespace tamsu
