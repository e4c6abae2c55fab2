#pragma once

#include "page_bridge.h"

#include <webkit2/webkit2.h>

namespace tamsu::platform {

// True while the view shows a page of our own origin: only then does it hear our events.
inline bool shows_own_origin(WebKitWebView* view) {
    char const* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && has_own_origin(uri);
}

} // namespace tamsu::platform
