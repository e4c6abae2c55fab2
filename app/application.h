#pragma once

#include "app/app_context.h"
#include "app/managed_states.h"
#include "app/task_runtime.h"
#include "core/environment/app_env.h"
#include "core/support/json.h"
#include "tamsu/platform/webview_shell.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace tamsu {

// The application handle that command bodies and callbacks reach everything through. It lives
// until the process ends.
class Application {
  public:
    Application(AppContext context, std::unique_ptr<StateRegistry> states);

    AppContext const& context() const { return m_context; }
    AppConfig const& config() const { return m_context.config; }
    // The registry locks itself, so a const handle may register and look up states.
    StateRegistry& states() const { return *m_states; }

    // The runtime of the commands that answer later; it locks itself.
    TaskRuntime& tasks() const { return *m_tasks; }

    // Without a shell (headless tests) events go nowhere and no window is shown.
    void attach_shell(platform::WebviewShell* shell) { m_shell = shell; }
    platform::WebviewShell* shell() const { return m_shell; }

    // Any thread.
    void emit(std::string const& event, Json const& payload) const;
    void show_and_focus(std::string const& label) const;
    // Runs `task` on the main thread; without a shell, at once on this one.
    void post(std::function<void()> task) const;

  private:
    AppContext m_context;
    std::unique_ptr<StateRegistry> m_states;
    // Attached on the main thread while a hand-over may already ask for it.
    std::atomic<platform::WebviewShell*> m_shell = nullptr;
    // Last, so that its threads are joined before anything they use goes.
    std::unique_ptr<TaskRuntime> m_tasks = std::make_unique<TaskRuntime>();
};

// The shared environment; only valid once the setup hook has registered it.
EnvState env_state(Application const& app);

} // namespace tamsu
