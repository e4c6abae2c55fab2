#pragma once

#include "core/support/result.h"
#include "core/web_assets/asset_table.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tamsu {

struct AssetAnswer {
    std::string bytes;
    std::string content_type;
};

// The file answering a request path of the front end's origin. A path that names no file is a
// route of the single-page app: it falls back to "<path>.html", "<path>/index.html" and at last
// "index.html", and `debug` hears of each step. Fails only when not even "index.html" is there.
Result<AssetAnswer> resolve_asset(FrontendAssets const& assets, std::string_view request_path,
                                  std::function<void(std::string const&)> const& debug = {});

// resolve_asset for the gateway: (bytes, content type), or none when the resolver fails.
std::optional<std::pair<std::string, std::string>> web_asset_lookup(FrontendAssets const& assets,
                                                                    std::string_view path) noexcept;

} // namespace tamsu
