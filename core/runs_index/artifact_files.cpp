/*
 * Answers questions about one file of one workspace from the logs and saved copies on disk,
 * without the index database. Functions that take a workspace name first pass it to
 * resolve_registered_workspace, and a name it refuses ends the call with its error. Three of them
 * hand the resulting folder to a provenance function and return its answer as it stands. The
 * version list also checks that saved copies still exist, and the snapshot path is rebuilt
 * relative to the base folder. No state is kept between calls.
 */
#include "core/runs_index/artifact_files.h"

#include "core/provenance/environment_capture.h"
#include "core/provenance/provenance_listing.h"
#include "core/provenance/versions_store.h"
#include "core/runs_index/index_workspaces.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/workspace/locations.h"

#include <algorithm>
#include <sys/stat.h>

namespace tamsu {

namespace {

Json optional_value(std::optional<std::string> const& text) {
    return text ? Json(*text) : Json(nullptr);
}

// Whether the copy the record names is a regular file inside the workspace. A name that would
// lead out of the folder counts as missing.
bool saved_copy_exists(std::filesystem::path const& workspace, std::string_view copy) {
    std::filesystem::path const relative(copy);
    // Joining an absolute path onto the workspace would replace the workspace altogether, and an
    // empty one would name the workspace folder itself, so both are refused before the join.
    if (relative.empty() || relative.is_absolute())
        return false;
    // The test is on whole names: "a..b/c" passes, while "a/../b" is refused even though it would
    // end up inside the workspace.
    for (auto const& part : relative) {
        if (part == "..")
            return false;
    }
    struct stat status {};
    return ::stat((workspace / relative).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

Json artifact_version_rows_value(std::vector<ArtifactVersionRow> const& rows) {
    Json list = Json::array();
    for (auto const& row : rows) {
        Json json = Json::object();
        json["version"] = row.version;
        json["ts"] = row.ts;
        json["tool"] = row.tool;
        json["sessionId"] = optional_value(row.session_id);
        json["model"] = optional_value(row.model);
        json["runId"] = optional_value(row.run_id);
        if (row.snapshot) {
            Json snapshot = Json::object();
            snapshot["path"] = row.snapshot->path;
            snapshot["size"] = row.snapshot->size;
            snapshot["hash"] = row.snapshot->hash;
            json["snapshot"] = std::move(snapshot);
        } else {
            json["snapshot"] = nullptr;
        }
        list.push_back(std::move(json));
    }
    return list;
}

Result<std::vector<ArtifactVersionRow>> list_artifact_versions(AppEnv const& env, std::string_view workspace,
                                                               std::string_view path) {
    auto const folder = TRY(resolve_registered_workspace(env, workspace));
    auto const records = TRY(read_provenance_records(folder, path));
    std::vector<ArtifactVersionRow> rows;
    // The records come with the lowest version first, so walking them backwards gives the order
    // promised to callers without a sort.
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        ArtifactVersionRow row{record->version, record->ts,     record->tool, record->session_id,
                               record->model,   record->run_id, std::nullopt};
        // A version whose copy has gone still gets its row. Only the snapshot stays empty, so the
        // history has no gap where a copy was deleted.
        if (record->snapshot && saved_copy_exists(folder, record->snapshot->path))
            row.snapshot = record->snapshot;
        rows.push_back(std::move(row));
    }
    return rows;
}

Result<std::vector<ProvenanceRecord>> artifact_history(AppEnv const& env, std::string_view workspace,
                                                       std::string_view path) {
    return read_provenance_records(TRY(resolve_registered_workspace(env, workspace)), path);
}

Result<bool> artifact_compare(AppEnv const& env, std::string_view workspace, std::string_view path,
                              std::uint32_t version) {
    return compare_saved_version(TRY(resolve_registered_workspace(env, workspace)), path, version);
}

Result<std::string> artifact_env_lockfile(AppEnv const& env, std::string_view workspace,
                                          std::string_view hash) {
    return read_workspace_lockfile(TRY(resolve_registered_workspace(env, workspace)), hash);
}

Result<std::string> artifact_snapshot_path(AppEnv const& env, std::string_view workspace,
                                           std::string_view path, std::uint32_t version) {
    auto const folder = TRY(resolve_registered_workspace(env, workspace));
    // The loaded version is dropped; the call is made for its failure, which ends the request
    // before a path is built.
    TRY(load_saved_version(folder, path, version));
    auto const records = TRY(read_provenance_records(folder, path));
    auto const record =
        std::ranges::find_if(records, [&](auto const& entry) { return entry.version == version; });
    if (record == records.end())
        return Error("version not found");
    // The path below is read through record->snapshot, so a record without one has to stop here.
    if (!record->snapshot)
        return Error("saved version unavailable");
    auto const base = TRY(base_workspace_dir(env));
    std::error_code error;
    // Passing the error code makes a base folder that is missing or unreadable come back as an
    // Error instead of an exception.
    auto const canonical_base = std::filesystem::canonical(base, error);
    if (error)
        return file_system_error(error);
    auto const base_parts = path_parts(canonical_base);
    auto const folder_parts = path_parts(folder);
    if (!parts_contain(base_parts, folder_parts))
        return Error("saved version is outside the managed base");
    std::string relative;
    // Only the names of the folder beyond the base are added: if those are "a" and "b" and the
    // copy is "v/1.txt", the result is "a/b/v/1.txt". A folder with no names beyond the base adds
    // nothing. The containment test above must come first, since the loop skips the leading names
    // without comparing them.
    for (std::size_t i = base_parts.size(); i < folder_parts.size(); ++i)
        relative += folder_parts[i] + "/";
    relative += record->snapshot->path;
    std::ranges::replace(relative, '\\', '/');
    return platform_string_to_text(std::filesystem::path(relative));
}

} // namespace tamsu
