#pragma once

#include <functional>
#include <string>

namespace tamsu::platform {

// Shows a notification through the desktop's notification service (the freedesktop
// org.freedesktop.Notifications interface on the session bus). Does not wait: `shown` is called
// later on the main loop with the service's id for it, or with 0 when there is no bus, no service
// or the service refused it.
void show_desktop_notification(std::string const& application_name, std::string const& title,
                               std::string const& body, std::function<void(unsigned id)> shown = {});

// Withdraws a notification shown before; nothing happens when it has already gone.
void close_desktop_notification(unsigned id);

} // namespace tamsu::platform
