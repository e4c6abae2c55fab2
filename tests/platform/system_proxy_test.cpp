#include "tamsu/platform/system_proxy.h"
#include "tests/fakes/local_http_server.h"
#include "tests/platform/no_desktop_proxy.h"
#include "tests/support/env_override.h"

#include <chrono>
#include <gio/gio.h>
#include <gtest/gtest.h>

namespace tamsu::platform {
namespace {

using testing::EnvOverride;
using testing::LocalHttpServer;
using testing::NoDesktopProxy;

// libproxy reads the proxy variables itself, so they stand in for the desktop's settings here.
class SystemProxyTest : public ::testing::Test {
  protected:
    NoDesktopProxy m_no_proxy;
};

TEST_F(SystemProxyTest, nothing_configured_gives_no_proxy) {
    EXPECT_EQ(system_proxy(), std::nullopt);
}

TEST_F(SystemProxyTest, an_http_or_https_proxy_is_found_for_the_providers_hosts) {
    {
        EnvOverride const proxy("http_proxy", "http://proxy.test:3128/");
        auto const found = system_proxy();
        ASSERT_TRUE(found);
        EXPECT_EQ(found->url, "http://proxy.test:3128");
    }
    EnvOverride const proxy("https_proxy", "https://secure.test:8443");
    auto const found = system_proxy();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->url, "https://secure.test:8443");
}

TEST_F(SystemProxyTest, a_socks_proxy_is_no_proxy_for_the_children) {
    // The providers' URLs are HTTPS, for which libproxy prefers https_proxy over http_proxy.
    EnvOverride const socks("https_proxy", "socks5://127.0.0.1:1080");
    EnvOverride const http("http_proxy", "http://proxy.test:3128");
    EXPECT_EQ(system_proxy(), std::nullopt);
}

TEST_F(SystemProxyTest, the_bypass_hosts_come_from_the_desktops_settings) {
    GSettingsSchema* const schema = g_settings_schema_source_lookup(g_settings_schema_source_get_default(),
                                                                    "org.gnome.system.proxy", TRUE);
    ASSERT_NE(schema, nullptr) << "the GNOME desktop schemas are not installed";
    GSettings* const settings = g_settings_new_full(schema, nullptr, nullptr);
    char const* const hosts[] = {"*.corp.test", "<local>", "intra*", "build.test", nullptr};
    ASSERT_TRUE(g_settings_set_strv(settings, "ignore-hosts", hosts));

    EnvOverride const proxy("http_proxy", "http://proxy.test:3128");
    auto const found = system_proxy();
    g_object_unref(settings);
    g_settings_schema_unref(schema);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bypass, (std::vector<std::string>{".corp.test", "build.test"}));
}

TEST_F(SystemProxyTest, a_configuration_script_that_takes_too_long_gives_no_proxy_after_two_seconds) {
    // The script's server holds its answer far longer than anyone should wait; libproxy itself
    // has no limit. _PX_DEBUG_PACURL is libproxy's own way to name a configuration script. The
    // server lives as long as the process, so the abandoned lookup stays blocked on it instead of
    // reading the environment while the test puts it back.
    static LocalHttpServer* const script =
        new LocalHttpServer({200, "function FindProxyForURL(url, host) { return \"PROXY slow.test:3128\"; }",
                             std::chrono::hours(1)});
    EnvOverride const script_url("_PX_DEBUG_PACURL", script->base_url() + "/proxy.pac");

    auto const started = std::chrono::steady_clock::now();
    EXPECT_EQ(system_proxy(), std::nullopt);
    auto const waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(4));
    ASSERT_EQ(script->requests().size(), 1u);
    EXPECT_TRUE(script->requests()[0].starts_with("GET /proxy.pac ")) << script->requests()[0];
}

} // namespace
} // namespace tamsu::platform
