#pragma once

#include "core/environment/app_env.h"
#include "core/provenance/provenance_record.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// Questions about one file of one registered workspace, answered from that workspace's own
// provenance log, saved copies and lockfiles.

struct ArtifactVersionRow {
    std::uint32_t version = 0;
    std::uint64_t ts = 0;
    std::string tool;
    std::optional<std::string> session_id;
    std::optional<std::string> model;
    std::optional<std::string> run_id;
    // Only while the saved copy exists as a file.
    std::optional<VersionSnapshot> snapshot;
};

// Every key written, absent values as null.
Json artifact_version_rows_value(std::vector<ArtifactVersionRow> const& rows);

// Highest version first.
Result<std::vector<ArtifactVersionRow>> list_artifact_versions(AppEnv const& env, std::string_view workspace,
                                                               std::string_view path);
// Lowest version first, each record whole.
Result<std::vector<ProvenanceRecord>> artifact_history(AppEnv const& env, std::string_view workspace,
                                                       std::string_view path);
// Whether the current file equals that version's saved copy byte for byte.
Result<bool> artifact_compare(AppEnv const& env, std::string_view workspace, std::string_view path,
                              std::uint32_t version);
Result<std::string> artifact_env_lockfile(AppEnv const& env, std::string_view workspace,
                                          std::string_view hash);
// The saved copy's path relative to the base folder, "/" between names.
Result<std::string> artifact_snapshot_path(AppEnv const& env, std::string_view workspace,
                                           std::string_view path, std::uint32_t version);

} // namespace tamsu
