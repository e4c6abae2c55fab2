#pragma once

#include "tamsu/platform/webview_shell.h"

#include <webkit2/webkit2.h>

namespace tamsu::platform {

// The reply to the page's message `reply`, in the script context of the message.
CallReply reply_to_page_message(WebKitScriptMessageReply* reply, JSCContext* context);

} // namespace tamsu::platform
