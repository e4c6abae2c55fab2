/*
 * Reads the stored proxy setting and works out from it the proxy in force and the environment
 * variables that pass it to a child. For "system", the session's own variables come before the
 * desktop's settings, which are asked only when those variables give no answer. A launch resolves
 * both results with one DesktopProxy and records the effective URL in a process-wide,
 * mutex-guarded object. The setting view later compares that record with a fresh result to tell
 * whether a restart is due.
 */
#include "core/runtime/proxy_settings.h"

#include "core/support/files.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <array>
#include <cstdlib>

namespace tamsu {

namespace {

// The variables through which a proxy reaches us from the desktop session, in the order their
// values are taken.
constexpr std::array<char const*, 4> inherited_proxy_variables{"HTTPS_PROXY", "https_proxy", "HTTP_PROXY",
                                                               "http_proxy"};

constexpr std::string_view loopback_hosts = "localhost,127.0.0.1,::1";

// Programs on Linux read either the upper- or the lower-case names (curl takes only the
// lower-case http_proxy), so each value is set under both: the upper-case names first, then the
// lower-case ones, with the no-proxy list last.
EnvPairs http_proxy_pairs(std::string const& url, std::string const& no_proxy) {
    return {{"HTTP_PROXY", url},  {"HTTPS_PROXY", url},   {"http_proxy", url},
            {"https_proxy", url}, {"NO_PROXY", no_proxy}, {"no_proxy", no_proxy}};
}

} // namespace

std::filesystem::path proxy_setting_path(std::filesystem::path const& app_data_dir) {
    return app_data_dir / "runtime" / "proxy.txt";
}

ProxyMode read_proxy_setting(std::filesystem::path const& app_data_dir) {
    auto const content = read_file(proxy_setting_path(app_data_dir));
    std::string_view text;
    // Content that is not valid UTF-8 leaves the text empty, which matches no mode below and so
    // ends as "system".
    if (content && is_valid_utf8(*content))
        text = *content;
    if (auto const line_end = text.find('\n'); line_end != std::string_view::npos) {
        text = text.substr(0, line_end);
        if (text.ends_with('\r'))
            text.remove_suffix(1);
    }
    std::string_view const line = trim_white_space(text);

    // Only the first space separates mode and URL. A line with "custom" and nothing after it has
    // lost its trailing spaces to the trim, so no space is found and it reads as "system".
    if (auto const space = line.find(' ');
        space != std::string_view::npos && line.substr(0, space) == "custom") {
        std::string_view const url = trim_white_space(line.substr(space + 1));
        if (!url.empty())
            return {"custom", std::string(url)};
    }
    if (line == "none")
        return {"none", ""};
    return {"system", ""};
}

std::optional<std::string> effective_proxy(ProxyMode const& setting) {
    DesktopProxy desktop;
    return effective_proxy(setting, desktop);
}

EnvPairs proxy_env_pairs(ProxyMode const& setting) {
    DesktopProxy desktop;
    return proxy_env_pairs(setting, desktop);
}

// The outer optional tells whether the desktop was asked, the inner one what it answered, so an
// answer of "no proxy" is remembered too. The reference points into this object and must not
// outlive it.
std::optional<platform::SystemProxy> const& DesktopProxy::get() {
    if (!m_found)
        m_found = platform::system_proxy();
    return *m_found;
}

std::optional<std::string> effective_proxy(ProxyMode const& setting, DesktopProxy& desktop) {
    if (setting.mode == "custom")
        return setting.url;
    if (setting.mode == "none")
        return std::nullopt;
    for (char const* name : inherited_proxy_variables) {
        char const* value = std::getenv(name);
        if (value != nullptr && *value != '\0' && is_valid_utf8(value))
            return std::string(value);
    }
    if (auto const& found = desktop.get())
        return found->url;
    return std::nullopt;
}

EnvPairs proxy_env_pairs(ProxyMode const& setting, DesktopProxy& desktop) {
    // Leaving the variables out would let the child inherit the session's proxy, so each one is
    // overwritten with an empty value and the no-proxy list covers every host.
    if (setting.mode == "none")
        return {{"HTTP_PROXY", ""}, {"HTTPS_PROXY", ""}, {"http_proxy", ""}, {"https_proxy", ""},
                {"ALL_PROXY", ""},  {"all_proxy", ""},   {"NO_PROXY", "*"},  {"no_proxy", "*"}};
    if (setting.mode == "custom")
        return http_proxy_pairs(setting.url, std::string(loopback_hosts));
    // Children inherit the session's own proxy variables, even empty ones, unchanged.
    for (char const* name : inherited_proxy_variables)
        if (std::getenv(name) != nullptr)
            return {};
    if (auto const& found = desktop.get())
        return system_proxy_env_pairs(*found);
    return {};
}

LaunchProxy resolve_launch_proxy(AppEnv const& env) {
    ProxyMode const setting = read_proxy_setting(env.app_data_dir);
    DesktopProxy desktop;
    EnvPairs env_pairs = proxy_env_pairs(setting, desktop);
    return {std::move(env_pairs), effective_proxy(setting, desktop).value_or("")};
}

EnvPairs system_proxy_env_pairs(platform::SystemProxy const& proxy) {
    std::string no_proxy(loopback_hosts);
    for (std::string const& host : proxy.bypass)
        no_proxy.append(",").append(host);
    return http_proxy_pairs(proxy.url, no_proxy);
}

EnvPairs child_proxy_env(AppEnv const& env) {
    return proxy_env_pairs(read_proxy_setting(env.app_data_dir));
}

void LaunchedProxy::record(std::string proxy) {
    std::lock_guard const lock(m_mutex);
    m_proxy = std::move(proxy);
}

std::optional<std::string> LaunchedProxy::get() const {
    std::lock_guard const lock(m_mutex);
    return m_proxy;
}

LaunchedProxy& launched_proxy() {
    static LaunchedProxy launched;
    return launched;
}

void record_launched_proxy(std::string proxy) {
    launched_proxy().record(std::move(proxy));
}

Json proxy_setting_view(AppEnv const& env) {
    return proxy_setting_view(env, launched_proxy());
}

Json proxy_setting_view(AppEnv const& env, LaunchedProxy const& launched) {
    ProxyMode const setting = read_proxy_setting(env.app_data_dir);
    std::optional<std::string> const effective = effective_proxy(setting);
    std::optional<std::string> const launched_with = launched.get();
    bool const restart_needed = launched_with && *launched_with != effective.value_or("");

    Json view = Json::object();
    view["mode"] = setting.mode;
    view["url"] = setting.url;
    view["effective"] = effective ? Json(*effective) : Json(nullptr);
    view["restartNeeded"] = restart_needed;
    return view;
}

} // namespace tamsu
