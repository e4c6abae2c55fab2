/*
 * Answers a request path with a file from the asset table, its content type and, for HTML, its
 * policy. The path is stripped of one trailing slash, percent-decoded and made relative, then
 * tried under four names in turn.
 */
#include "core/web_assets/asset_resolver.h"

#include "core/support/percent_encoding.h"
#include "core/support/utf8.h"
#include "core/web_assets/content_type.h"

#include <array>

namespace tamsu {

namespace {

// The web client's page carries its flag before any of its own scripts run.
void mark_web_client(std::string& html) {
    // The 6 is the length of "<head>"; a page without that exact tag stays unchanged.
    if (std::size_t const head = html.find("<head>"); head != std::string::npos)
        html.insert(head + 6, "<script>" + std::string(web_client_flag_script) + "</script>");
}

} // namespace

Result<AssetAnswer> resolve_asset(FrontendAssets const& assets, std::string_view request_path, PageHost host,
                                  std::uint16_t preview_port,
                                  std::function<void(std::string const&)> const& debug) {
    if (request_path.ends_with('/'))
        request_path.remove_suffix(1);
    std::string path = decode_utf8_lossy(percent_decode(request_path));
    if (path.empty())
        path = "index.html";
    else if (path.starts_with('/'))
        path.erase(0, 1);

    // For "/settings/" the keys tried are "/settings", "/settings.html", "/settings/index.html"
    // and "/index.html".
    std::array const candidates{path, path + ".html", path + "/index.html", std::string("index.html")};
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (auto bytes = assets.lookup("/" + candidates[i])) {
            // The type follows the candidate that matched, not the requested path, so a route
            // answered by "index.html" is typed as HTML. It is read before the bytes are moved
            // away.
            std::string_view const content_type = asset_content_type(candidates[i], *bytes);
            AssetAnswer answer{std::move(*bytes), std::string(content_type), std::nullopt};
            if (content_type == "text/html") {
                // The inserted script and the hash that `page_policy` adds for this host come from
                // the same constant, so the policy admits it.
                if (host == PageHost::WebClient)
                    mark_web_client(answer.bytes);
                answer.content_security_policy = page_policy(host, assets.script_hashes(), preview_port);
            }
            return answer;
        }
        if (debug && i + 1 < candidates.size())
            debug("Asset `" + path + "` not found; fallback to " + candidates[i + 1]);
    }
    return Error("asset not found: " + path);
}

void mark_sign_in_first(std::string& html) {
    constexpr std::string_view element = "<html";
    // Turns `<html lang="en">` into `<html data-start-screen="sign-in" lang="en">`.
    if (std::size_t const start = html.find(element); start != std::string::npos)
        html.insert(start + element.size(), " data-start-screen=\"sign-in\"");
}

std::optional<AssetAnswer> web_asset_lookup(FrontendAssets const& assets, std::string_view path) noexcept {
    auto answer = resolve_asset(assets, path, PageHost::WebClient);
    if (!answer)
        return std::nullopt;
    return std::move(*answer);
}

} // namespace tamsu
