#pragma once

#include <webkit2/webkit2.h>

namespace tamsu::platform {

// When the process that draws the view's page ends under it (a crash, or the system's memory
// limit) the window would stay blank: our page is loaded again, marked so that it tells the user.
// What was typed lives in the page's storage, which outlives that process.
void connect_page_restart(WebKitWebView* view);

} // namespace tamsu::platform
