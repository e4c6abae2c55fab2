#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tamsu {

// Where our own page is shown: it decides what the page may connect to and frame.
enum class PageHost {
    // The desktop window on our scheme, talking to the agent and preview servers on loopback.
    Desktop,
    // A browser on the gateway, which serves the page, its API and its files from one origin.
    WebClient,
};

// The one inline script our page carries: the gateway marks the page it serves as the web client.
inline constexpr std::string_view web_client_flag_script = "window.__VY_WEB__=true;";

// The Content-Security-Policy of our page. Scripts come only from our own files (the origin and
// `script_hashes`), never from inline text or handlers, except the web client's flag script. The
// desktop page frames and plays media of the preview server at `preview_port` alone (none when
// 0): a previewed page that navigates itself elsewhere is stopped there.
std::string page_policy(PageHost host, std::span<std::string const> script_hashes,
                        std::uint16_t preview_port = 0);

} // namespace tamsu
