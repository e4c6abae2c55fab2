#include "core/web_assets/page_policy.h"

#include "core/web_assets/asset_packing.h"

namespace tamsu {

namespace {

// Loopback is where the agent server and its event streams listen; their ports change from run to
// run. Viewers read data a file embeds through data: and blob: addresses. Images come only from our
// own servers or as blobs: a web image the user asked for is fetched by the back end, so a renderer
// that draws a web address as it is loads nothing. Styles stay inline-capable for the editors and
// math that write their own.
constexpr std::string_view desktop_sources = "default-src 'self'; "
                                             "style-src 'self' 'unsafe-inline'; "
                                             "font-src 'self' data:; "
                                             "connect-src 'self' data: blob: http://127.0.0.1:*; "
                                             "worker-src 'self'; ";

constexpr std::string_view web_client_sources = "default-src 'self'; "
                                                "style-src 'self' 'unsafe-inline'; "
                                                "img-src 'self' data: blob:; "
                                                "font-src 'self' data:; "
                                                "media-src 'self' data: blob:; "
                                                "connect-src 'self' data: blob:; "
                                                "worker-src 'self'; "
                                                "frame-src 'self'; ";

constexpr std::string_view closed_sources = "object-src 'none'; base-uri 'none'; form-action 'none'";

} // namespace

std::string page_policy(PageHost host, std::span<std::string const> script_hashes,
                        std::uint16_t preview_port) {
    std::string policy(host == PageHost::Desktop ? desktop_sources : web_client_sources);
    if (host == PageHost::Desktop) {
        std::string const preview =
            preview_port == 0 ? std::string() : " http://127.0.0.1:" + std::to_string(preview_port);
        policy += "img-src 'self' data: blob:" + preview + "; ";
        policy += "media-src 'self' data: blob:" + preview + "; ";
        policy += "frame-src " + (preview.empty() ? std::string("'none'") : preview.substr(1)) + "; ";
    }
    policy += "script-src 'self'";
    for (std::string const& hash : script_hashes)
        policy += " " + hash;
    if (host == PageHost::WebClient)
        policy += " " + script_hash(web_client_flag_script);
    policy += "; ";
    policy += closed_sources;
    return policy;
}

} // namespace tamsu
