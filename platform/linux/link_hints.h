#pragma once

#include <webkit2/webkit2.h>

namespace tamsu::platform {

// WebKit opens a connection for a page's `<link rel=preconnect>` (and early-hint preconnects) and
// resolves the host of a `<link rel=dns-prefetch>` whatever the page's content policy says, even in
// a sandboxed frame without scripts: a previewed file would reach its author before any click, and
// a chosen host or port carries data. Our own page needs none of them, so the view has them off.
void withhold_link_hints(WebKitSettings* settings);

} // namespace tamsu::platform
