/*
 * Passes events, window requests and main-thread tasks on to the attached shell, and looks up the
 * shared environment in the state registry.
 */
#include "app/application.h"

namespace tamsu {

Application::Application(AppContext context, std::unique_ptr<StateRegistry> states)
    : m_context(std::move(context)), m_states(std::move(states)) {}

void Application::emit(std::string const& event, Json const& payload) const {
    // The atomic pointer is loaded once, so the test and the call use the same shell even while
    // attach_shell runs.
    if (platform::WebviewShell* shell = m_shell)
        shell->emit(event, payload);
}

void Application::post(std::function<void()> task) const {
    if (platform::WebviewShell* shell = m_shell)
        shell->post(std::move(task));
    else
        task();
}

void Application::show_and_focus(std::string const& label) const {
    if (platform::WebviewShell* shell = m_shell)
        shell->show_and_focus(label);
}

EnvState env_state(Application const& app) {
    return app.states().get<AppEnv>();
}

} // namespace tamsu
