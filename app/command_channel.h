#pragma once

#include "app/application.h"
#include "tamsu/platform/webview_shell.h"

namespace tamsu {

// Admits a page's call by the window capability and answers it.
void handle_page_call(Application& app, platform::PageCall call, platform::CallReply reply);

} // namespace tamsu
