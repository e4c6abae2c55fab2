/*
 * Keeps a list of trusted folders in a JSON file, each with the fingerprint its agent
 * configuration had when it was trusted, and answers whether a folder's present configuration
 * still matches. Both questions and new trusts compute the fingerprint from the folder and the
 * server's variables, then read the file anew under one lock, so nothing is cached between calls.
 * A changed configuration gives another fingerprint and so finds no record.
 */
#include "core/workspace/folder_trust.h"

#include "core/environment/runtime_paths.h"
#include "core/support/files.h"
#include "core/support/json.h"
#include "core/support/path_text.h"

#include <algorithm>
#include <mutex>

namespace tamsu {

namespace {

// Two trusts at once must not lose one of them.
std::mutex trust_file_lock;

std::filesystem::path trust_file(AppEnv const& env) {
    return runtime_dir(env) / "trusted-folders.json";
}

// Links in the existing part of the path are resolved, so two spellings of one folder share a key.
// If that fails, the key is only tidied as text.
std::string folder_key(std::filesystem::path const& folder) {
    std::error_code error;
    auto const canonical = std::filesystem::weakly_canonical(folder, error);
    return platform_string_to_text(error ? folder.lexically_normal() : canonical);
}

struct TrustRecord {
    std::string folder;
    std::string fingerprint;
};

// The recorded folders; a file that is missing or damaged trusts none. An entry of a folder
// alone, as kept before trust followed the configuration, trusts no configuration.
std::vector<TrustRecord> trust_records(AppEnv const& env) {
    std::vector<TrustRecord> records;
    auto const text = read_file(trust_file(env));
    if (!text)
        return records;
    auto const list = parse_json(*text);
    if (!list || !list->is_array())
        return records;
    for (auto const& entry : *list) {
        Json const* folder = member_at(entry, "folder");
        Json const* fingerprint = member_at(entry, "fingerprint");
        if (folder && folder->is_string() && fingerprint && fingerprint->is_string())
            records.push_back({folder->get<std::string>(), fingerprint->get<std::string>()});
    }
    return records;
}

Json to_json(std::vector<TrustRecord> const& records) {
    Json list = Json::array();
    for (auto const& record : records)
        list.push_back({{"folder", record.folder}, {"fingerprint", record.fingerprint}});
    return list;
}

// The running server's variables; before the first launch, this process's, which it inherits.
platform::Environment server_variables(AppEnv const& env) {
    // The variables are returned as a copy, so the caller works on them after the lock is
    // released.
    auto const recorded = env.agent_runtime.server_environment.lock_or_abort();
    return recorded->value_or(platform::Environment::current());
}

// Takes the lock itself, and the mutex is not recursive: a caller that already holds it must not
// call this.
bool recorded(AppEnv const& env, std::string const& key, std::string const& fingerprint) {
    std::lock_guard const guard(trust_file_lock);
    auto const records = trust_records(env);
    return std::ranges::any_of(records, [&](TrustRecord const& record) {
        return record.folder == key && record.fingerprint == fingerprint;
    });
}

} // namespace

FolderAgentTrust folder_agent_trust(AppEnv const& env, std::filesystem::path const& folder) {
    FolderAgentTrust trust;
    static_cast<AgentConfigEffects&>(trust) = agent_config_effects(folder, server_variables(env));
    if (trust.empty()) {
        trust.trusted = true;
        return trust;
    }
    std::string const key = folder_key(folder);
    trust.trusted = recorded(env, key, trust.fingerprint);
    // A folder inside a trusted one that carries nothing of its own gives the server only what was
    // trusted above it.
    std::filesystem::path const place(key);
    // Climbs the canonical path: for /w/a/b it asks /w/a, then /w, while each carries nothing
    // itself. A folder with its own unrecorded configuration ends the climb untrusted, and the
    // bare root has no relative part, which ends the recursion.
    if (!trust.trusted && !carries_agent_configuration(place) && place.has_relative_path())
        trust.trusted = folder_agent_trust(env, place.parent_path()).trusted;
    return trust;
}

bool folder_trusted_itself(AppEnv const& env, std::filesystem::path const& folder) {
    auto const effects = agent_config_effects(folder, server_variables(env));
    // Without effects the answer is false here, though folder_agent_trust calls such a folder
    // trusted.
    return !effects.empty() && recorded(env, folder_key(folder), effects.fingerprint);
}

Result<void> trust_folder(AppEnv const& env, std::filesystem::path const& folder,
                          std::optional<std::string> const& seen) {
    std::string const fingerprint = agent_config_effects(folder, server_variables(env)).fingerprint;
    if (seen && *seen != fingerprint)
        return Error("the folder's agent configuration changed after it was shown; it is asked about again");
    // Held from the read to the write, since the whole list is rewritten.
    std::lock_guard const guard(trust_file_lock);
    auto records = trust_records(env);
    std::string const key = folder_key(folder);
    // Leaves one record for each folder, so trusting a new configuration ends the trust in the
    // earlier one.
    std::erase_if(records, [&](TrustRecord const& record) { return record.folder == key; });
    records.push_back({key, fingerprint});
    return write_file_atomic(trust_file(env), to_pretty_json(to_json(records)) + "\n");
}

} // namespace tamsu
