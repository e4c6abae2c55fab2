/*
 * Answers queries over runs and artifacts and looks up single files in a workspace. The two query
 * commands parse a query object, run it and return a page. The others take the workspace as an
 * argument instead of using the active one, so the page can ask about a project that is not open.
 */
#include "app/commands/runs_index_commands.h"

#include "app/managed_states.h"
#include "core/runs_index/artifact_files.h"
#include "core/runs_index/artifact_query.h"
#include "core/runs_index/run_query.h"

namespace tamsu {

Result<Json> query_runs_cmd(Application& app, CommandArgs const& args) {
    // The dispatcher has read the query once already; a failure here would be a bug.
    RunQuery query = MUST(read_run_query(args.object("query")));
    // The query itself can still fail in normal use, so its error goes back to the caller through
    // TRY, unlike a parse failure above.
    return run_page_value(TRY(query_runs(*env_state(app), std::move(query))));
}

Result<Json> query_artifacts_cmd(Application& app, CommandArgs const& args) {
    // MUST ends the program on an error, so this relies on the query object having been validated
    // before the command runs.
    ArtifactQuery query = MUST(read_artifact_query(args.object("query")));
    return artifact_page_value(TRY(query_artifacts(*env_state(app), std::move(query))));
}

Result<Json> artifact_versions_cmd(Application& app, CommandArgs const& args) {
    return artifact_version_rows_value(
        TRY(list_artifact_versions(*env_state(app), args.text("workspace"), args.text("path"))));
}

Result<Json> artifact_history_cmd(Application& app, CommandArgs const& args) {
    auto const records = TRY(artifact_history(*env_state(app), args.text("workspace"), args.text("path")));
    // A file without records gives an empty array, not null.
    Json list = Json::array();
    for (auto const& record : records)
        list.push_back(provenance_record_value(record));
    return list;
}

Result<Json> artifact_compare_cmd(Application& app, CommandArgs const& args) {
    return TRY(
        artifact_compare(*env_state(app), args.text("workspace"), args.text("path"), args.u32("version")));
}

Result<Json> artifact_env_lockfile_cmd(Application& app, CommandArgs const& args) {
    return TRY(artifact_env_lockfile(*env_state(app), args.text("workspace"), args.text("hash")));
}

Result<Json> artifact_snapshot_path_cmd(Application& app, CommandArgs const& args) {
    return TRY(artifact_snapshot_path(*env_state(app), args.text("workspace"), args.text("path"),
                                      args.u32("version")));
}

} // namespace tamsu
