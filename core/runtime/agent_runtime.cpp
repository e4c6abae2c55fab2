#include "core/runtime/agent_runtime.h"

#include "core/runtime/process_helpers.h"

namespace tamsu {

void stop_runtime_on_exit(AgentRuntime& runtime) {
    std::lock_guard const guard(runtime.launch_lock);
    if (runtime.launch.child) {
        kill_runtime_child(std::move(*runtime.launch.child));
        runtime.launch.child.reset();
    }
    runtime.launch.base_url.reset();
}

} // namespace tamsu
