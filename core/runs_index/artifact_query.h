#pragma once

#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// The latest recorded version of every file of the registered workspaces, searched by path,
// limited to one workspace, offset-paged, newest first.

struct ArtifactQuery {
    std::optional<std::string> search;
    std::optional<std::string> workspace;
    // A folder relative to the base folder; replaces `workspace`.
    std::optional<std::string> scope;
    std::optional<std::uint32_t> limit;
    std::optional<std::uint32_t> offset;
};

struct ArtifactRow {
    std::string workspace;
    std::string path;
    // The file's path relative to the base folder, "/" between names; none outside the base folder.
    std::optional<std::string> base_rel;
    std::uint32_t version = 0;
    std::uint64_t ts = 0;
    std::string tool;
    std::optional<std::string> session_id;
    std::optional<std::string> model;
    std::optional<std::string> run_id;
};

struct ArtifactPage {
    std::vector<ArtifactRow> rows;
    std::uint32_t total = 0;
    // Why the newest versions may be missing: the logs could not be read into the index just now.
    std::optional<std::string> not_indexed;
};

Result<ArtifactQuery> read_artifact_query(Json const& value);
Result<ArtifactQuery> parse_artifact_query_text(std::string_view text);

Json artifact_page_value(ArtifactPage const& page);
void write_artifact_page(ArtifactPage const& page, std::string& out);

Result<ArtifactPage> query_artifacts(AppEnv const& env, ArtifactQuery query);

} // namespace tamsu
