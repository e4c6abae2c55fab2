#include "core/runtime/runtime_lifecycle.h"

#include "core/config/hosted_provider.h"
#include "core/runtime/agent_launch.h"
#include "core/runtime/agent_runtime.h"
#include "core/runtime/agent_server_process.h"
#include "core/runtime/debug_log.h"
#include "core/runtime/process_helpers.h"
#include "core/runtime/runtime_readiness.h"
#include "core/support/clock.h"

namespace tamsu {

namespace {

using RecordGuard = BreakableLock<AgentRuntimeRecord>::Guard;
using HostedModels = std::optional<std::vector<HostedModel>>;

void kill_current_child(AgentRuntimeRecord& record) {
    if (auto child = std::exchange(record.child, std::nullopt))
        kill_runtime_child(std::move(*child));
}

// What a launch needs from the network and the desktop, found before the runtime lock is taken so
// that a slow service or proxy script never holds up the other users of the lock.
struct LaunchInputs {
    HostedModels hosted_models;
    LaunchProxy proxy;
};

LaunchInputs gather_launch_inputs(EnvState const& env) {
    return {fetch_hosted_models(*env), resolve_launch_proxy(*env)};
}

struct LaunchedServer {
    std::string url;
    std::uint64_t generation = 0;
};

// Launches on `port` as the next generation and records the server when it starts.
Result<LaunchedServer> launch_on(EnvState const& env, AgentRuntimeRecord& record, std::uint16_t port,
                                 LaunchInputs const& inputs) {
    ++record.generation;
    record.started_at = epoch_milliseconds();
    env->agent_runtime.folders_loaded.lock_or_abort()->clear();
    // The folders' configuration is judged as read with this server's own variables.
    *env->agent_runtime.server_environment.lock_or_abort() =
        agent_server_environment(*env, inputs.proxy.env_pairs, ProjectConfig::Read);
    ProjectConfig const project_config = project_config_for(*env);
    auto child = TRY(launch_agent_runtime(env, port, record.generation, inputs.hosted_models, inputs.proxy,
                                          project_config));
    record.reads_project_config = project_config == ProjectConfig::Read;
    std::string url = "http://127.0.0.1:" + std::to_string(port);
    record.child = std::move(child);
    record.base_url = url;
    return LaunchedServer{std::move(url), record.generation};
}

// Waits outside the runtime lock, so that readers of the runtime get through meanwhile.
std::string once_answering(EnvState const& env, LaunchedServer launched) {
    wait_until_runtime_answers(*env, launched.url, launched.generation);
    return std::move(launched.url);
}

std::uint16_t cached_or_new_port(AgentRuntimeRecord& record) {
    if (!record.cached_port)
        record.cached_port = pick_free_port();
    return *record.cached_port;
}

} // namespace

Result<std::string> start_agent_runtime(EnvState const& env) {
    if (auto url = runtime_base_url(*env))
        return *url;
    LaunchInputs const inputs = gather_launch_inputs(env);

    LaunchedServer launched;
    {
        RecordGuard record = env->agent_runtime.record.lock_or_abort();
        if (record->child) {
            if (record->base_url)
                return *record->base_url;
            kill_current_child(*record);
        }
        record->base_url.reset();
        launched = TRY(launch_on(env, *record, cached_or_new_port(*record), inputs));
    }
    return once_answering(env, std::move(launched));
}

Result<std::string> restart_agent_runtime(EnvState const& env) {
    LaunchInputs const inputs = gather_launch_inputs(env);

    LaunchedServer launched;
    {
        RecordGuard record = env->agent_runtime.record.lock_or_abort();
        kill_current_child(*record);
        record->base_url.reset();
        record->cached_port = pick_free_port();
        launched = TRY(launch_on(env, *record, *record->cached_port, inputs));
    }
    append_runtime_log(*env, "runtime force-restarted on " + launched.url);
    return once_answering(env, std::move(launched));
}

Result<std::optional<std::string>> relaunch_runtime_if_running(EnvState const& env) {
    LaunchInputs const inputs = gather_launch_inputs(env);

    RecordGuard record = env->agent_runtime.record.lock_or_abort();
    auto child = std::exchange(record->child, std::nullopt);
    record->base_url.reset();
    if (!child)
        return std::optional<std::string>();
    kill_runtime_child(std::move(*child));
    auto launched = TRY(launch_on(env, *record, cached_or_new_port(*record), inputs));
    return std::optional<std::string>(std::move(launched.url));
}

Result<void> follow_project_config_trust(EnvState const& env) {
    // A server that may read the folders' configuration never serves a workspace that withholds
    // it; one that withholds it is replaced where the workspace now may have it read.
    bool const wanted = project_config_for(*env) == ProjectConfig::Read;
    {
        RecordGuard record = env->agent_runtime.record.lock_or_abort();
        if (!record->child || record->reads_project_config == wanted)
            return {};
    }
    TRY(relaunch_runtime_if_running(env));
    return {};
}

void stop_agent_runtime(AppEnv& env) {
    RecordGuard record = env.agent_runtime.record.lock_or_abort();
    kill_current_child(*record);
    record->base_url.reset();
}

void stop_runtime_on_exit(AppEnv& env) {
    stop_agent_runtime(env);
}

} // namespace tamsu
