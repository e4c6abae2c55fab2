/*
 * Records finished runs of the active workspace and reads them back. Recording goes in a fixed
 * order: capture the environment, append the record under both locks, take a snapshot, then build
 * the reply. Listing returns one page at a time, and a stored log is fetched by its hash.
 */
#include "app/commands/run_commands.h"

#include "app/managed_states.h"
#include "core/environment/workspace_hooks.h"
#include "core/kernels/python_resolution.h"
#include "core/provenance/environment_capture.h"
#include "core/runs/run_list_page.h"
#include "core/runs/run_listing.h"
#include "core/runs/run_recording.h"
#include "core/workspace/locations.h"

namespace tamsu {

namespace {

// The run lock first, then the provenance lock, since the run's outputs become provenance records.
Result<RecordedRun> append_under_locks(RunState& runs, ProvenanceState& provenance,
                                       std::filesystem::path const& workspace, FinishedRun run, EnvInfo env) {
    // Both guards live until the function returns, so the append is finished before either lock is
    // released. Code that needs both locks must take them in this same order, or two threads could
    // each wait for the other.
    auto run_lock = runs.log_lock.lock();
    if (!run_lock)
        return Error("run lock poisoned");
    auto provenance_lock = provenance.log_lock.lock();
    if (!provenance_lock)
        return Error("provenance lock poisoned");
    return append_run_record(workspace, std::move(run), std::move(env));
}

} // namespace

Result<Json> record_run(Application& app, CommandArgs const& args) {
    EnvState env = env_state(app);
    auto const workspace = TRY(active_workspace_dir(*env));
    // The values fill the fields by position, so their order must match the declaration of
    // FinishedRun.
    FinishedRun run{args.text("command"),
                    args.optional_text("log"),
                    args.optional_u64("startedAt"),
                    args.optional_u64("endedAt"),
                    args.text("status"),
                    args.optional_text("surface"),
                    args.optional_text("sessionId"),
                    args.optional_text("model")};
    // The environment is captured before any lock, so recordings capture side by side.
    auto interpreter = resolve_python(*env);
    // Reads run.command, so it has to come before run is moved into the append below. A missing
    // interpreter is passed as an absent value and does not stop the recording.
    EnvInfo captured = capture_environment(workspace, env->version, run.command,
                                           interpreter ? std::optional<std::string>(interpreter->interpreter)
                                                       : std::nullopt);
    auto const recorded =
        TRY(append_under_locks(args.state<RunState>("state"), args.state<ProvenanceState>("provState"),
                               workspace, std::move(run), std::move(captured)));
    // Runs after append_under_locks has returned and released both locks, so a slow snapshot does
    // not hold up other recordings.
    snapshot_or_report(env->workspace_hooks, workspace, "Record run " + recorded.record.run_id);
    Json reply = run_record_value(recorded.record);
    // Beside the record, never in it: the log's line stays what it was.
    if (!recorded.unversioned.empty()) {
        // The key appears only when some output went unversioned; a reader must take its absence
        // as none.
        Json unversioned = Json::array();
        for (auto const& output : recorded.unversioned)
            unversioned.push_back(Json{{"path", output.path}, {"reason", output.reason}});
        reply["unversioned"] = std::move(unversioned);
    }
    return reply;
}

Result<Json> list_runs(Application& app, CommandArgs const& args) {
    auto const workspace = TRY(active_workspace_dir(*env_state(app)));
    auto const cursor = args.optional_text("cursor");
    // The view points into the local cursor string, which therefore has to outlive this call.
    auto const page =
        TRY(list_workspace_run_page(workspace, args.optional_u64("limit"),
                                    cursor ? std::optional<std::string_view>(*cursor) : std::nullopt));
    return run_list_page_value(page);
}

Result<Json> read_run_log(Application& app, CommandArgs const& args) {
    return TRY(read_run_log_file(*env_state(app), args.text("hash")));
}

} // namespace tamsu
