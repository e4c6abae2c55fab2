#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Agent sessions copied in and out of a mirror folder, one <session id>.json each, by the opencode
// executable's own "export" and "import" run against the application's profile.

// "ses_" followed by 1 to 124 ASCII letters and digits.
bool is_session_id(std::string_view text);

struct MirrorEntry {
    std::string session_id;
    std::string path;
    std::uint64_t modified = 0; // milliseconds since the Unix epoch
    std::uint64_t size = 0;
};
Json to_json(MirrorEntry const& entry);

struct SyncExportResult {
    // The exported conversation's id in the mirror: a new one for an export as a new conversation.
    std::string session_id;
    std::string path;
    std::string hash;
    bool written = false;
    // The written file's modification time in milliseconds: how this machine knows its own file.
    std::uint64_t modified = 0;
};
Json to_json(SyncExportResult const& result);

// Creates the folder and proves that a file can be written in it.
Result<void> check_mirror_writable(std::filesystem::path const& folder);
// The session files of the folder, by session id; none for a missing folder.
Result<std::vector<MirrorEntry>> list_mirror_sessions(std::filesystem::path const& folder);
// Exports the session; skips the write when the hash is `previous_hash` and the file is there.
Result<SyncExportResult> export_session(AppEnv const& env, std::string_view session_id,
                                        std::filesystem::path const& folder,
                                        std::optional<std::string_view> previous_hash);
// Exports the session under fresh ids, as a new conversation beside the mirror's file of the same
// session, which stays as another machine wrote it.
Result<SyncExportResult> export_session_as_new(AppEnv const& env, std::string_view session_id,
                                               std::filesystem::path const& folder);
// Imports the session's mirror file, run in the session's own folder when that is the base folder
// or a project, else in the base folder. An import adds to what the profile holds of the session;
// with `replace` the local session is deleted first, so that it becomes the mirror's copy alone.
Result<void> import_session(AppEnv const& env, std::filesystem::path const& folder,
                            std::string_view session_id, bool replace);

// Gives an exported session, its messages and their parts fresh ids, and every reference to them
// the same new ids; answers the session's new id. Each id keeps its prefix and its time digits, so
// the copy sorts as the original did; `random_tail` gives the replacement of the rest.
Result<std::string> renew_export_ids(Json& document,
                                     std::function<std::string(std::size_t length)> const& random_tail);

// FNV-1a 64 of the export without its time of last update, as 16 hex digits.
std::string export_content_hash(std::string_view bytes);

} // namespace tamsu
