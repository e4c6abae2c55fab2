/*
 * Answers the page's commands for sign-in, sign-out and usage figures. The sign-in and plan
 * requests run as blocking tasks on the application's runtime, and the other commands do their
 * work on the calling thread. A grant or a sign-out also relaunches a running agent runtime.
 */
#include "app/commands/account_commands.h"

#include "core/account/device_sign_in.h"
#include "core/environment/runtime_paths.h"
#include "core/runtime/proxy_settings.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/usage/plan_limits.h"
#include "core/usage/usage_report.h"

namespace tamsu {

namespace {

// The proxy the user chose for the agents, which the plan requests go through as well.
std::optional<std::string> plan_proxy_url(Application const& app) {
    Json const view = proxy_setting_view(*env_state(app));
    // A view that is not an object gives end() as well, so the test below covers both cases; it
    // must compare with end() before it looks at the value.
    auto const effective = view.is_object() ? view.find("effective") : view.end();
    if (effective == view.end() || !effective->is_string() ||
        effective->get_ref<std::string const&>().empty())
        return std::nullopt;
    return effective->get<std::string>();
}

} // namespace

Result<Json> tamsu_device_start(Application& app, CommandArgs const&) {
    auto outcome =
        app.tasks().run_blocking<Result<DeviceStart>>([] { return request_device_code(device_label()); });
    // Two layers can fail: the task itself, which gets the prefix here, and the request inside it,
    // whose error TRY passes on unchanged.
    if (!outcome)
        return outcome.error().with_prefix("sign-in task failed: ");
    return to_json(TRY(std::move(*outcome)));
}

Result<Json> tamsu_device_poll(Application& app, CommandArgs const& args) {
    EnvState env = env_state(app);
    std::string code = args.text("deviceCode");
    // The task holds its own copies of the environment handle and the code, so it does not depend
    // on this function's locals.
    auto outcome = app.tasks().run_blocking<Result<DevicePollOutcome>>(
        [env, code = std::move(code)]() -> Result<DevicePollOutcome> {
            auto const polled = TRY(device_poll_task(env, code));
            // The agent server reads the grant at launch: a running one starts again to use it.
            if (polled == DevicePollOutcome::Granted)
                TRY(relaunch_runtime_if_running(env));
            // Reached after a grant only when the relaunch step has succeeded, so the page does
            // not hear of the grant before that.
            return polled;
        });
    if (!outcome)
        return outcome.error().with_prefix("sign-in task failed: ");
    return std::string(poll_outcome_name(TRY(std::move(*outcome))));
}

Result<Json> tamsu_status(Application& app, CommandArgs const&) {
    return tamsu_status_core(*env_state(app));
}

Result<Json> tamsu_sign_out(Application& app, CommandArgs const&) {
    EnvState const env = env_state(app);
    // The sign-out comes first, so that the runtime starts again without the old grant; if it
    // fails, the runtime is left alone.
    TRY(tamsu_sign_out_core(env));
    TRY(relaunch_runtime_if_running(env));
    return nullptr;
}

Result<Json> agent_usage(Application& app, CommandArgs const& args) {
    auto const home = usage_home_dir();
    if (!home)
        return Error("could not resolve the home directory");
    auto const runtime = runtime_dir(*env_state(app));
    return to_json(collect_agent_usage(*home, runtime, args.i64("todayStartMs"), args.i64("weekStartMs")));
}

Result<Json> plan_usage(Application& app, CommandArgs const&) {
    // Read before the task starts and captured by value. No usable proxy setting is passed on as
    // an empty optional.
    auto const proxy = plan_proxy_url(app);
    auto outcome = app.tasks().run_blocking<PlanUsage>([proxy] { return plan_usage_core(proxy); });
    // A task that fails is answered with a default PlanUsage and not with an error, so the page
    // gets a value of the same shape either way.
    if (!outcome)
        return to_json(PlanUsage{});
    return to_json(*outcome);
}

} // namespace tamsu
