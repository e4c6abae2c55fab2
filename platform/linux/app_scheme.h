#pragma once

#include "tamsu/platform/webview_shell.h"

#include <webkit2/webkit2.h>

namespace tamsu::platform {

inline constexpr char app_scheme_name[] = "tamsu";

using AssetLookup = std::function<std::optional<WebAsset>(std::string_view path)>;

// Serves our own pages on `tamsu://`, registered secure and CORS-enabled, from `assets`, which
// must outlive the context.
void register_app_scheme(WebKitWebContext* context, AssetLookup const& assets);

} // namespace tamsu::platform
