#include "app/commands/provenance_commands.h"

#include "app/managed_states.h"
#include "core/environment/workspace_hooks.h"
#include "core/kernels/python_resolution.h"
#include "core/provenance/environment_capture.h"
#include "core/provenance/provenance_listing.h"
#include "core/provenance/provenance_recording.h"
#include "core/runs_index/index_workspaces.h"
#include "core/workspace/locations.h"
#include "core/workspace/root_scope.h"

namespace tamsu {

namespace {

struct RecordedEdit {
    std::filesystem::path workspace;
    ProvenanceRecord record;
};

// Without a root the path is the active workspace's, as the agent names its files. With one, an
// editor wrote the file in that scope, and its version belongs to the workspace holding it, whose
// History reads it, whichever project is active.
Result<void> place_in_own_workspace(AppEnv const& env, std::string const& root,
                                    std::filesystem::path& workspace, FileEdit& edit) {
    auto const scope = TRY(resolve_root_scope(env, root));
    auto const file = TRY(resolve_in_root(scope, edit.path));
    auto const base = TRY(base_workspace_dir(env));
    if (auto holding = workspace_holding(base, file)) {
        workspace = std::move(*holding);
    } else {
        std::error_code error;
        workspace = std::filesystem::canonical(workspace, error);
        if (error || !path_contains(workspace, file))
            return Error("path is outside every workspace");
    }
    auto relative = workspace_relative_path(workspace, file);
    if (!relative)
        return Error("path is outside every workspace");
    edit.path = std::move(*relative);
    return {};
}

// Everything from reading the log's versions to the append happens under the one provenance lock,
// so two recordings never give a file the same version. The environment is captured last, after
// the file's saved copy: a write landing during a slow capture must not become this version's copy.
Result<RecordedEdit> record_under_lock(ProvenanceState& state, AppEnv const& env, FileEdit edit,
                                       std::optional<std::string> const& root) {
    auto workspace = TRY(active_workspace_dir(env));
    if (root)
        TRY(place_in_own_workspace(env, *root, workspace, edit));
    auto const capture = [&]() -> std::optional<EnvInfo> {
        auto interpreter = resolve_python(env);
        return capture_environment(workspace, env.version, std::nullopt,
                                   interpreter ? std::optional<std::string>(interpreter->interpreter)
                                               : std::nullopt);
    };
    auto held = state.log_lock.lock();
    if (!held)
        return Error("provenance lock poisoned");
    auto record = TRY(record_provenance_entry(workspace, std::move(edit), capture, std::nullopt));
    return RecordedEdit{std::move(workspace), std::move(record)};
}

} // namespace

Result<Json> record_provenance(Application& app, CommandArgs const& args) {
    EnvState env = env_state(app);
    FileEdit edit{args.text("path"),
                  args.text("tool"),
                  args.optional_text("sessionId"),
                  args.optional_text("model"),
                  args.optional_text("content"),
                  args.optional_text("diff"),
                  args.optional_text("log")};
    auto recorded = TRY(record_under_lock(args.state<ProvenanceState>("state"), *env, std::move(edit),
                                          args.optional_text("root")));
    // The snapshot thread takes it after its pause: a save never waits on git, and a burst of
    // saves is one snapshot.
    queue_snapshot_path(env->workspace_hooks, recorded.workspace);
    return provenance_record_value(recorded.record);
}

Result<Json> list_provenance(Application& app, CommandArgs const& args) {
    auto const records = TRY(list_provenance_records(*env_state(app), args.text("path")));
    Json list = Json::array();
    for (auto const& record : records)
        list.push_back(provenance_record_value(record));
    return list;
}

Result<Json> read_env_lockfile(Application& app, CommandArgs const& args) {
    return TRY(read_env_lockfile_text(*env_state(app), args.text("hash")));
}

} // namespace tamsu
