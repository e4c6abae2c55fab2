#include "core/workspace/folder_trust.h"

#include "core/environment/runtime_paths.h"
#include "core/support/files.h"
#include "core/support/json.h"
#include "core/support/path_text.h"
#include "core/workspace/agent_config_programs.h"

#include <algorithm>
#include <mutex>

namespace tamsu {

namespace {

// Two trusts at once must not lose one of them.
std::mutex trust_file_lock;

std::filesystem::path trust_file(AppEnv const& env) {
    return runtime_dir(env) / "trusted-folders.json";
}

std::string folder_key(std::filesystem::path const& folder) {
    std::error_code error;
    auto const canonical = std::filesystem::weakly_canonical(folder, error);
    return platform_string_to_text(error ? folder.lexically_normal() : canonical);
}

// The recorded folders; a file that is missing or damaged trusts none.
std::vector<std::string> trusted_folders(AppEnv const& env) {
    std::vector<std::string> folders;
    auto const text = read_file(trust_file(env));
    if (!text)
        return folders;
    auto const list = parse_json(*text);
    if (!list || !list->is_array())
        return folders;
    for (auto const& entry : *list) {
        if (entry.is_string())
            folders.push_back(entry.get<std::string>());
    }
    return folders;
}

} // namespace

FolderAgentTrust folder_agent_trust(AppEnv const& env, std::filesystem::path const& folder) {
    FolderAgentTrust trust;
    trust.programs = agent_config_programs(folder);
    if (trust.programs.empty()) {
        trust.trusted = true;
        return trust;
    }
    std::lock_guard const guard(trust_file_lock);
    auto const folders = trusted_folders(env);
    trust.trusted = std::ranges::find(folders, folder_key(folder)) != folders.end();
    return trust;
}

Result<void> trust_folder(AppEnv const& env, std::filesystem::path const& folder) {
    std::lock_guard const guard(trust_file_lock);
    auto folders = trusted_folders(env);
    std::string const key = folder_key(folder);
    if (std::ranges::find(folders, key) != folders.end())
        return {};
    folders.push_back(key);
    return write_file_atomic(trust_file(env), to_pretty_json(Json(folders)) + "\n");
}

} // namespace tamsu
