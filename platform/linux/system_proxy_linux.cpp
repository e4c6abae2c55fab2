#include "core/support/ascii_text.h"
#include "tamsu/platform/system_proxy.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gio/gio.h>
#include <memory>
#include <mutex>
#include <proxy.h>
#include <system_error>
#include <thread>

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

// How long a caller waits for the desktop's answer. An automatic configuration script is fetched
// and run by libproxy without any limit of its own, and the agent's launch waits for the answer.
constexpr std::chrono::milliseconds lookup_time_limit{2000};

// Lookups still running, those that outlived their caller included; with this many, a call gives
// up at once rather than leave yet another thread waiting on a script that never answers.
constexpr int max_running_lookups = 4;

std::atomic<int>& running_lookups() {
    static std::atomic<int> running{0};
    return running;
}

// What a lookup thread hands back. The thread and its caller share it, so whichever ends last
// frees it, and a thread that finishes after its caller gave up touches nothing else.
struct LookupResult {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::optional<std::string> url;
};

std::optional<std::string> libproxy_http_proxy() {
    std::unique_ptr<pxProxyFactory, FactoryFree> const factory(px_proxy_factory_new());
    if (!factory)
        return std::nullopt;
    return first_http_proxy(factory.get());
}

// libproxy's answer within the time limit; none when it takes longer. A lookup that takes longer
// goes on in its own detached thread, which owns all it uses, and its answer is dropped.
std::optional<std::string> http_proxy_within_time_limit() {
    if (running_lookups().fetch_add(1) >= max_running_lookups) {
        running_lookups().fetch_sub(1);
        return std::nullopt;
    }
    auto const result = std::make_shared<LookupResult>();
    try {
        std::thread([result] {
            auto url = libproxy_http_proxy();
            running_lookups().fetch_sub(1);
            std::lock_guard const lock(result->mutex);
            result->url = std::move(url);
            result->done = true;
            result->finished.notify_all();
        }).detach();
    } catch (std::system_error const&) {
        running_lookups().fetch_sub(1);
        return std::nullopt;
    }
    std::unique_lock lock(result->mutex);
    if (!result->finished.wait_for(lock, lookup_time_limit, [&result] { return result->done; }))
        return std::nullopt;
    return std::move(result->url);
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
    auto url = http_proxy_within_time_limit();
    if (!url)
        return std::nullopt;
    return SystemProxy{std::move(*url), desktop_bypass()};
}

} // namespace tamsu::platform
