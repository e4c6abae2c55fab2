#pragma once

#include <functional>
#include <string>
#include <webkit2/webkit2.h>

namespace tamsu::platform {

// True when the program was started to be driven by WebDriver (`--automation`).
bool started_for_automation();

// Lets WebDriver drive the windows of `context`: sessions name the application and drive the
// view that `driven_view` answers (none while no window is open).
class WindowAutomation {
  public:
    WindowAutomation(WebKitWebContext* context, std::string application_name, std::string version,
                     std::function<WebKitWebView*()> driven_view);
    WindowAutomation(WindowAutomation const&) = delete;
    WindowAutomation& operator=(WindowAutomation const&) = delete;

  private:
    static void session_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data);
    static WebKitWebView* web_view_for_session(WebKitAutomationSession*, gpointer data);

    std::string m_application_name;
    std::string m_version;
    std::function<WebKitWebView*()> m_driven_view;
};

} // namespace tamsu::platform
