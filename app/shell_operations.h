#pragma once

#include "app/application.h"
#include "core/support/json.h"
#include "core/support/result.h"
#include "tamsu/platform/webview_shell.h"

#include <string_view>

namespace tamsu {

// The shell's own operations that a page calls as "plugin:<area>|<operation>", once the window
// capability has admitted the call. Each runs on the main thread and answers through `reply`.
void run_shell_operation(Application& app, platform::PageCall call, platform::CallReply reply);

// Whether an operation key has a body here; every key the capability grants must have one.
bool has_shell_operation(std::string_view key);

// The window a page asks for with "plugin:webview|create_webview_window": only viewer windows,
// labelled "viewer-" and a UUID, showing a page of our own origin.
Result<platform::WindowSpec> viewer_window_spec(Json const& options);

} // namespace tamsu
