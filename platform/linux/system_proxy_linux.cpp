#include "core/support/ascii_text.h"
#include "tamsu/platform/system_proxy.h"

#include <array>
#include <gio/gio.h>
#include <memory>
#include <proxy.h>

namespace tamsu::platform {

namespace {

// The hosts that the agent's providers are reached at, asked in this order: an automatic
// configuration script may choose a proxy per host.
constexpr std::array<char const*, 2> probe_urls{"https://api.openai.com/", "https://api.anthropic.com/"};

struct FactoryFree {
    void operator()(pxProxyFactory* factory) const { px_proxy_factory_free(factory); }
};
struct ProxiesFree {
    void operator()(char** proxies) const { px_proxy_factory_free_proxies(proxies); }
};

// Answers come as "direct://", "http://host:port", "socks5://host:port" and the like; only an
// HTTP or HTTPS proxy can be handed to every child through the environment.
std::optional<std::string> first_http_proxy(pxProxyFactory* factory) {
    for (char const* probe : probe_urls) {
        std::unique_ptr<char*, ProxiesFree> const proxies(px_proxy_factory_get_proxies(factory, probe));
        if (!proxies)
            continue;
        for (char** answer = proxies.get(); *answer != nullptr; ++answer) {
            std::string_view const text(*answer);
            if (!starts_with_ignoring_ascii_case(text, "http://") &&
                !starts_with_ignoring_ascii_case(text, "https://"))
                continue;
            if (auto url = normalize_proxy_string(text))
                return url;
        }
    }
    return std::nullopt;
}

// GNOME keeps the hosts that bypass its proxy apart from the proxy itself; a desktop without
// that schema has no list we can read.
std::vector<std::string> desktop_bypass() {
    GSettingsSchemaSource* const source = g_settings_schema_source_get_default();
    if (source == nullptr)
        return {};
    GSettingsSchema* const schema = g_settings_schema_source_lookup(source, "org.gnome.system.proxy", TRUE);
    if (schema == nullptr)
        return {};
    std::vector<std::string> bypass;
    if (g_settings_schema_has_key(schema, "ignore-hosts")) {
        GSettings* const settings = g_settings_new_full(schema, nullptr, nullptr);
        gchar** const hosts = g_settings_get_strv(settings, "ignore-hosts");
        std::string joined;
        for (gchar** host = hosts; *host != nullptr; ++host)
            joined.append(*host).push_back(',');
        bypass = parse_proxy_bypass(joined);
        g_strfreev(hosts);
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return bypass;
}

} // namespace

std::optional<SystemProxy> system_proxy() {
    std::unique_ptr<pxProxyFactory, FactoryFree> const factory(px_proxy_factory_new());
    if (!factory)
        return std::nullopt;
    auto url = first_http_proxy(factory.get());
    if (!url)
        return std::nullopt;
    return SystemProxy{std::move(*url), desktop_bypass()};
}

} // namespace tamsu::platform
