#pragma once

#include <string>
#include <webkit2/webkit2.h>

namespace tamsu::platform {

// Only notifications are ever allowed, and only to our own pages; nothing else (camera,
// microphone, location, ...) is given to any page. Their notifications go to the desktop's
// notification service under `application_name`, which must outlive the view.
void connect_page_permissions(WebKitWebView* view, std::string const& application_name);

} // namespace tamsu::platform
