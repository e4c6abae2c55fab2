#pragma once

#include "core/support/result.h"
#include "core/web_assets/asset_table.h"
#include "core/web_assets/page_policy.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tamsu {

struct AssetAnswer {
    std::string bytes;
    std::string content_type;
    // Set for a page (an HTML file): the Content-Security-Policy header to serve it with.
    std::optional<std::string> content_security_policy;
};

// The file answering a request path of the front end's origin. A path that names no file is a
// route of the single-page app: it falls back to "<path>.html", "<path>/index.html" and at last
// "index.html", and `debug` hears of each step. Fails only when not even "index.html" is there.
// A page is answered as `host` shows it, with its policy (which frames the preview server at
// `preview_port`, see `page_policy`).
Result<AssetAnswer> resolve_asset(FrontendAssets const& assets, std::string_view request_path, PageHost host,
                                  std::uint16_t preview_port = 0,
                                  std::function<void(std::string const&)> const& debug = {});

// Marks a page of the desktop window as one that opens on the sign-in screen, before any of its
// scripts run: its static part then draws that screen's backdrop while they load.
void mark_sign_in_first(std::string& html);

// resolve_asset for the gateway's web client, or none when the resolver fails.
std::optional<AssetAnswer> web_asset_lookup(FrontendAssets const& assets, std::string_view path) noexcept;

} // namespace tamsu
