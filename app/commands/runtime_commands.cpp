/*
 * Controls the agent runtime and its proxy setting for the page. Start and restart share one
 * helper that waits for a blocking job and returns its text. Changing the proxy stores the setting
 * first and then relaunches a running runtime. The remaining commands read state, with null where
 * there is nothing to report.
 */
#include "app/commands/runtime_commands.h"

#include "core/runtime/agent_runtime.h"
#include "core/runtime/config_quarantine.h"
#include "core/runtime/proxy_setting_store.h"
#include "core/runtime/proxy_settings.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/support/path_text.h"

namespace tamsu {

namespace {

// The lifecycle's work waits on the network and on processes, so it runs on a blocking thread.
Result<Json> on_blocking_thread(Application& app, std::string_view failure_prefix,
                                std::function<Result<std::string>()> work) {
    // The outer result covers the job and gets the caller's prefix on failure; the inner one is
    // the work's own and passes through TRY unprefixed.
    auto outcome = app.tasks().run_blocking<Result<std::string>>(std::move(work));
    if (!outcome)
        return outcome.error().with_prefix(failure_prefix);
    std::string url = TRY(std::move(*outcome));
    return url;
}

} // namespace

Result<Json> start_runtime(Application& app, CommandArgs const&) {
    EnvState env = env_state(app);
    // The handle is captured by value, since start_agent_runtime takes the handle and not just the
    // environment behind it.
    return on_blocking_thread(app,
                              "runtime startup task failed: ", [env] { return start_agent_runtime(env); });
}

Result<Json> restart_runtime(Application& app, CommandArgs const&) {
    EnvState env = env_state(app);
    return on_blocking_thread(app,
                              "runtime restart task failed: ", [env] { return restart_agent_runtime(env); });
}

Result<Json> stop_runtime(Application& app, CommandArgs const&) {
    // Called directly on the command's thread, and it yields no error to pass on.
    stop_agent_runtime(*env_state(app));
    return nullptr;
}

Result<Json> runtime_started_at(Application& app, CommandArgs const&) {
    return TRY(runtime_started_at_ms(*env_state(app)));
}

Result<Json> runtime_failure(Application& app, CommandArgs const&) {
    // No recorded failure becomes null.
    return runtime_failure_state(*env_state(app)).value_or(nullptr);
}

Result<Json> runtime_password(Application&, CommandArgs const&) {
    return runtime_password_value();
}

Result<Json> take_config_quarantine_notice(Application& app, CommandArgs const&) {
    if (auto notice = take_quarantine_notice(*env_state(app)))
        return *notice;
    return nullptr;
}

Result<Json> get_proxy_setting(Application& app, CommandArgs const&) {
    return proxy_setting_view(*env_state(app));
}

// Stores first, so that the relaunch finds the new setting in place. If the relaunch fails, the
// caller gets an error while the setting stays stored.
Result<std::string> write_proxy_setting(EnvState const& env, std::string_view mode, std::string_view url) {
    auto const file = TRY(store_proxy_setting(*env, mode, url));
    auto relaunched = TRY(relaunch_runtime_if_running(env));
    // The text depends on the case: what the relaunch returned if a runtime was running, otherwise
    // the path of the settings file.
    return relaunched ? *relaunched : platform_string_to_text(file);
}

Result<Json> set_proxy_setting(Application& app, CommandArgs const& args) {
    return TRY(write_proxy_setting(env_state(app), args.text("mode"), args.text("url")));
}

} // namespace tamsu
