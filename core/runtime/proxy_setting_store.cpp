/*
 * Turns a requested proxy mode and URL into the one line kept in the setting file. The mode picks
 * the text, and a custom URL is trimmed and then checked for control characters, scheme and port,
 * the first failed check ending the request. What passes is written in the form that
 * read_proxy_setting parses back: a bare mode word, or "custom", a space and the URL.
 */
#include "core/runtime/proxy_setting_store.h"

#include "core/environment/runtime_paths.h"
#include "core/runtime/proxy_settings.h"
#include "core/support/files.h"
#include "core/support/unicode_text.h"

#include <algorithm>

namespace tamsu {

namespace {

constexpr char const* must_start_text = "proxy URL must start with http:// or https://";

bool starts_with_socks(std::string_view url) {
    constexpr std::string_view socks = "socks";
    return url.size() >= socks.size() &&
           std::equal(socks.begin(), socks.end(), url.begin(), [](char lower, char given) {
               return lower == (given >= 'A' && given <= 'Z' ? given - 'A' + 'a' : given);
           });
}

// One to five digits after an optional "+", at most 65535.
bool is_port(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || text.size() > 5)
        return false;
    if (!std::ranges::all_of(text, [](char character) { return character >= '0' && character <= '9'; }))
        return false;
    // The length check above keeps std::stoul in range: five digits give at most 99999, so 70000
    // is converted and then refused here.
    return std::stoul(std::string(text)) <= 65535;
}

Result<std::string> custom_content(std::string_view url) {
    url = trim_white_space(url);
    if (url.empty())
        return Error(must_start_text);
    // The setting is one line, and the URL becomes the value of environment variables.
    if (std::ranges::any_of(url,
                            [](unsigned char character) { return character < 0x20 || character == 0x7F; }))
        return Error("proxy URL must not contain control characters");
    if (starts_with_socks(url))
        return Error(
            "SOCKS proxies are not supported by the agent runtime; use the proxy's HTTP port (Clash: the "
            "mixed port, e.g. http://127.0.0.1:7890)");
    std::string_view rest;
    if (url.starts_with("http://"))
        rest = url.substr(7);
    else if (url.starts_with("https://"))
        rest = url.substr(8);
    else
        return Error(must_start_text);
    // Slashes are dropped only for the port check; the returned setting keeps them as typed.
    while (rest.ends_with('/'))
        rest.remove_suffix(1);
    // The last colon is taken, as a user name and password bring one of their own: in
    // user:pw@host:8080 the port is 8080, while user:pw@host is refused because pw@host is no
    // port.
    auto const colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || !is_port(rest.substr(colon + 1)))
        return Error("proxy URL needs a host:port");
    return "custom " + std::string(url);
}

Result<std::string> setting_content(std::string_view mode, std::string_view url) {
    if (mode == "none" || mode == "system")
        return std::string(mode);
    if (mode == "custom")
        return custom_content(url);
    return Error("unknown proxy mode: " + std::string(mode));
}

} // namespace

Result<std::filesystem::path> store_proxy_setting(AppEnv const& env, std::string_view mode,
                                                  std::string_view url) {
    std::string const content = TRY(setting_content(mode, url));
    TRY(ensure_runtime_dir(env));
    std::filesystem::path path = proxy_setting_path(env.app_data_dir);
    // The URL may carry the proxy's user name and password, so only the owner may read it, also
    // when an earlier file was open to others.
    TRY(write_file_durably(path, content, FileAccess::OwnerOnly));
    return path;
}

} // namespace tamsu
