#include "core/runtime/proxy_settings.h"
#include "tests/platform/no_desktop_proxy.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::EnvOverride;
using ::testing::IsEmpty;
using testing::NoDesktopProxy;
using testing::TempDir;

using Pairs = EnvPairs;

class ProxySettings : public ::testing::Test {
  protected:
    void write_setting(std::string_view content) {
        testing::write_text(m_dir / "runtime/proxy.txt", content);
    }

    NoDesktopProxy m_no_proxy;
    TempDir m_dir;
    EnvState m_env = new_app_env(m_dir.path(), {}, std::nullopt, "0");
};

TEST_F(ProxySettings, the_first_line_of_the_file_gives_the_setting) {
    struct Case {
        std::optional<std::string> content;
        ProxyMode expected;
    };
    Case const cases[] = {
        {std::nullopt, {"system", ""}},
        {"", {"system", ""}},
        {"none", {"none", ""}},
        {"None", {"system", ""}},
        {"system", {"system", ""}},
        {"custom", {"system", ""}},
        {"custom   ", {"system", ""}},
        {"  custom    http://proxy.test:3128  \t", {"custom", "http://proxy.test:3128"}},
        {"Custom http://proxy.test:3128", {"system", ""}},
        {"custom\thttp://proxy.test:3128", {"system", ""}},
        {"custom http://proxy.test:3128/", {"custom", "http://proxy.test:3128/"}},
        {"none\ncustom http://proxy.test:3128", {"none", ""}},
        {"custom http://proxy.test:3128\r\nnone", {"custom", "http://proxy.test:3128"}},
        {"\ncustom http://proxy.test:3128", {"system", ""}},
        {"custom http://proxy.test:3128\xFF", {"system", ""}},
    };
    for (Case const& test : cases) {
        std::filesystem::remove(m_dir / "runtime/proxy.txt");
        if (test.content)
            write_setting(*test.content);
        EXPECT_EQ(read_proxy_setting(m_dir.path()), test.expected) << test.content.value_or("(no file)");
    }
}

TEST_F(ProxySettings, none_empties_every_proxy_variable_under_both_cases) {
    Pairs const expected{{"HTTP_PROXY", ""}, {"HTTPS_PROXY", ""}, {"http_proxy", ""}, {"https_proxy", ""},
                         {"ALL_PROXY", ""},  {"all_proxy", ""},   {"NO_PROXY", "*"},  {"no_proxy", "*"}};
    EXPECT_EQ(proxy_env_pairs({"none", ""}), expected);
    EXPECT_EQ(effective_proxy({"none", ""}), std::nullopt);

    write_setting("none");
    EXPECT_EQ(child_proxy_env(*m_env), expected);
}

TEST_F(ProxySettings, custom_sets_the_url_under_both_cases_and_keeps_loopback_direct) {
    std::string const url = "http://proxy.test:3128/";
    Pairs const expected{{"HTTP_PROXY", url},
                         {"HTTPS_PROXY", url},
                         {"http_proxy", url},
                         {"https_proxy", url},
                         {"NO_PROXY", "localhost,127.0.0.1,::1"},
                         {"no_proxy", "localhost,127.0.0.1,::1"}};
    EXPECT_EQ(proxy_env_pairs({"custom", url}), expected);
    EXPECT_EQ(effective_proxy({"custom", url}), url);
}

TEST_F(ProxySettings, a_mode_text_other_than_none_or_custom_counts_as_system) {
    for (char const* mode : {"system", "None", "Custom", ""}) {
        EXPECT_THAT(proxy_env_pairs({mode, "http://proxy.test:3128"}), IsEmpty()) << mode;
        EXPECT_EQ(effective_proxy({mode, "http://proxy.test:3128"}), std::nullopt) << mode;
    }
}

TEST_F(ProxySettings, system_leaves_the_sessions_own_variables_to_the_child_even_empty_ones) {
    EnvOverride const empty_http("HTTP_PROXY", "");
    EXPECT_THAT(proxy_env_pairs({"system", ""}), IsEmpty());
    // The empty variable is skipped, and libproxy, which reads the same variables, finds nothing.
    EXPECT_EQ(effective_proxy({"system", ""}), std::nullopt);

    EnvOverride const lower_http("http_proxy", "http://session.test:8080");
    EXPECT_THAT(proxy_env_pairs({"system", ""}), IsEmpty());
    EXPECT_EQ(effective_proxy({"system", ""}), "http://session.test:8080");
}

TEST_F(ProxySettings, system_takes_the_session_variables_https_first_then_upper_case_first) {
    EnvOverride const lower_http("http_proxy", "http://lower-http.test:1");
    EnvOverride const upper_http("HTTP_PROXY", "http://upper-http.test:2");
    EXPECT_EQ(effective_proxy({"system", ""}), "http://upper-http.test:2");

    EnvOverride const lower_https("https_proxy", "http://lower-https.test:3");
    EXPECT_EQ(effective_proxy({"system", ""}), "http://lower-https.test:3");

    EnvOverride const upper_https("HTTPS_PROXY", "http://upper-https.test:4");
    EXPECT_EQ(effective_proxy({"system", ""}), "http://upper-https.test:4");
}

TEST_F(ProxySettings, a_session_variable_that_is_not_utf8_is_skipped) {
    EnvOverride const broken("HTTPS_PROXY", "http://broken\xFF.test:1");
    EnvOverride const fine("http_proxy", "http://fine.test:2");
    EXPECT_EQ(effective_proxy({"system", ""}), "http://fine.test:2");
}

TEST_F(ProxySettings, a_desktop_proxy_is_handed_on_with_its_bypass_hosts_after_loopback) {
    Pairs const expected{{"HTTP_PROXY", "http://desk.test:8080"},
                         {"HTTPS_PROXY", "http://desk.test:8080"},
                         {"http_proxy", "http://desk.test:8080"},
                         {"https_proxy", "http://desk.test:8080"},
                         {"NO_PROXY", "localhost,127.0.0.1,::1,.corp.test,build.test"},
                         {"no_proxy", "localhost,127.0.0.1,::1,.corp.test,build.test"}};
    EXPECT_EQ(system_proxy_env_pairs({"http://desk.test:8080", {".corp.test", "build.test"}}), expected);
}

TEST_F(ProxySettings, without_any_proxy_system_gives_nothing) {
    EXPECT_THAT(proxy_env_pairs({"system", ""}), IsEmpty());
    EXPECT_EQ(effective_proxy({"system", ""}), std::nullopt);
}

TEST_F(ProxySettings, the_view_before_any_launch_needs_no_restart) {
    LaunchedProxy const launched;
    EXPECT_EQ(proxy_setting_view(*m_env, launched).dump(),
              R"({"mode":"system","url":"","effective":null,"restartNeeded":false})");

    write_setting("custom http://proxy.test:3128");
    EXPECT_EQ(proxy_setting_view(*m_env, launched).dump(),
              R"({"mode":"custom","url":"http://proxy.test:3128","effective":"http://proxy.test:3128",)"
              R"("restartNeeded":false})");
}

TEST_F(ProxySettings, the_view_needs_a_restart_while_the_launched_proxy_differs) {
    LaunchedProxy launched;
    launched.record("");
    EXPECT_FALSE(proxy_setting_view(*m_env, launched)["restartNeeded"]);

    write_setting("custom http://proxy.test:3128");
    EXPECT_TRUE(proxy_setting_view(*m_env, launched)["restartNeeded"]);

    launched.record("http://proxy.test:3128");
    EXPECT_FALSE(proxy_setting_view(*m_env, launched)["restartNeeded"]);

    write_setting("none");
    EXPECT_TRUE(proxy_setting_view(*m_env, launched)["restartNeeded"]);
}

TEST_F(ProxySettings, the_view_compares_with_the_proxy_of_the_last_launch_in_the_process) {
    write_setting("custom http://proxy.test:3128");
    record_launched_proxy("http://proxy.test:3128");
    EXPECT_EQ(launched_proxy().get(), "http://proxy.test:3128");
    EXPECT_FALSE(proxy_setting_view(*m_env)["restartNeeded"]);

    record_launched_proxy("");
    EXPECT_TRUE(proxy_setting_view(*m_env)["restartNeeded"]);
}

} // namespace
} // namespace tamsu
