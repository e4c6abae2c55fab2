#include "app/commands/shell_commands.h"

#include "core/runtime/debug_log.h"

namespace tamsu {

Result<Json> log_debug(Application& app, CommandArgs const& args) {
    append_runtime_log(*env_state(app), args.text("message"));
    return nullptr;
}

Result<Json> runtime_started_at(Application& app, CommandArgs const&) {
    AgentRuntime& runtime = env_state(app)->agent_runtime;
    std::lock_guard const guard(runtime.launch_lock);
    return runtime.launch.started_at_ms.value_or(0);
}

} // namespace tamsu
