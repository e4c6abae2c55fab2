#include "app/setup.h"

#include "app/app_context.h"
#include "app/commands/snapshot_commands.h"
#include "app/jupyter_server.h"
#include "app/terminals/cli_shim.h"
#include "core/compute/machines_file.h"
#include "core/environment/runtime_paths.h"
#include "core/environment/workspace_hooks.h"
#include "core/gateway/gateway_lifecycle.h"
#include "core/runtime/debug_log.h"
#include "core/snapshots/git_snapshot.h"
#include "core/snapshots/snapshot_hooks.h"
#include "core/snapshots/snapshot_log.h"
#include "core/support/files.h"
#include "core/web_assets/asset_resolver.h"
#include "core/workspace/locations.h"
#include "tamsu/platform/known_folders.h"

namespace tamsu {

SystemFolders SystemFolders::current() {
    return {platform::app_data_dir, platform::resource_dir, platform::documents_dir};
}

namespace {

std::shared_ptr<GatewayState> new_gateway_state(Application const& app) {
    auto state = std::make_shared<GatewayState>();
    state->asset_lookup = [&app](std::string_view path) -> std::optional<WebClientFile> {
        auto file = web_asset_lookup(*app.context().assets, path);
        if (!file)
            return std::nullopt;
        return WebClientFile{std::move(file->bytes), std::move(file->content_type),
                             std::move(file->content_security_policy)};
    };
    state->sessions_changed = [&app] { app.emit("gateway:sessions-changed", nullptr); };
    return state;
}

// The other folders our writes replace files in: the agent's configuration and memory, the data
// folders of the base folder and of the active workspace, and the active workspace itself.
void remove_left_over_temporary_files(AppEnv const& env) {
    remove_temporary_files(profile_config_dir(env));
    if (auto const base = base_workspace_dir(env))
        remove_temporary_files(workspace_data_dir(*base));
    if (auto const active = active_workspace_dir(env)) {
        remove_temporary_files(*active);
        remove_temporary_files(workspace_data_dir(*active));
    }
}

} // namespace

Result<void> setup_app(Application& app, SystemFolders const& folders) {
    auto app_data = folders.app_data(app.config().identifier);
    if (!app_data)
        return Error("unknown path");
    auto resource_dir = folders.resource();
    if (!resource_dir)
        return Error("unknown path");
    EnvState env = new_app_env(std::move(*app_data), std::move(*resource_dir), folders.documents(),
                               app.config().version);
    // The runtime folder holds the sign-in record, tokens and the agent's credentials: it is made
    // private before anything is written there. Whatever then fails to write reports it itself.
    // A settings write killed half-way left its temporary file there, which goes now.
    if (auto runtime = ensure_runtime_dir(*env))
        remove_temporary_files(*runtime);
    remove_left_over_temporary_files(*env);
    connect_snapshot_hooks(env->workspace_hooks);
    set_snapshot_debug_log(
        [app_data = env->app_data_dir](std::string_view message) { append_runtime_log(app_data, message); });
    set_watch_notice_hook([&app](WatchNotice const& notice) {
        app.emit("workspace:watch-notice", watch_notice_value(notice));
    });
    env->workspace_hooks.schedule_jupyter_reroot = [&app] { schedule_jupyter_reroot(app); };
    // The environment outlives every hook call, and holding it here would make it hold itself.
    env->workspace_hooks.carry_compute_machines = [raw_env = env.get()] { carry_compute_machines(*raw_env); };
    if (auto active = active_workspace_dir(*env))
        watch_workspace(env->workspace_hooks, active->string());
    app.states().manage(env);
    auto gateway = new_gateway_state(app);
    app.states().manage(gateway);
    start_gateway_if_enabled(env, *gateway);
    spawn_cli_shim_installer();
    return {};
}

} // namespace tamsu
