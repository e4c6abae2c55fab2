/*
 * Connects WebDriver to windows the program already has: once the context allows automation,
 * WebKit announces a session, which is given the application's name and version, and the session's
 * later request for a view is answered through the callback.
 */
#include "tamsu/platform/process.h"
#include "window_automation.h"

#include <algorithm>
#include <cstdio>

namespace tamsu::platform {

bool started_for_automation() {
    auto const arguments = current_process_arguments();
    // The whole argument has to match, so `--automation=1` does not count.
    return std::find(arguments.begin(), arguments.end(), "--automation") != arguments.end();
}

WindowAutomation::WindowAutomation(WebKitWebContext* context, std::string application_name,
                                   std::string version, std::function<WebKitWebView*()> driven_view)
    : m_application_name(std::move(application_name)), m_version(std::move(version)),
      m_driven_view(std::move(driven_view)) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    // The signal holds a bare pointer to this object, so the object must stay at its address while
    // sessions can start.
    g_signal_connect(context, "automation-started", G_CALLBACK(&WindowAutomation::session_started), this);
}

void WindowAutomation::session_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<WindowAutomation*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->m_application_name.c_str());
    // Parts that do not parse stay 0: "1.4" gives 1.4.0, and "1.4.2-beta" gives 1.4.2.
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(self->m_version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&WindowAutomation::web_view_for_session), self);
}

// Asks at the time of the request, so the answer follows the windows open then; no new view is
// created.
WebKitWebView* WindowAutomation::web_view_for_session(WebKitAutomationSession*, gpointer data) {
    return static_cast<WindowAutomation*>(data)->m_driven_view();
}

} // namespace tamsu::platform
