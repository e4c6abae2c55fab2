#include "core/runtime/proxy_setting_store.h"
#include "core/runtime/proxy_settings.h"
#include "tests/support/kill_while_writing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tamsu {
namespace {

using testing::TempDir;

constexpr char const* must_start = "proxy URL must start with http:// or https://";
constexpr char const* needs_port = "proxy URL needs a host:port";
constexpr char const* no_controls = "proxy URL must not contain control characters";
constexpr char const* no_socks = "SOCKS proxies are not supported by the agent runtime; use the proxy's HTTP "
                                 "port (Clash: the mixed port, e.g. http://127.0.0.1:7890)";

class ProxySettingStore : public ::testing::Test {
  protected:
    std::filesystem::path setting_file() const { return m_dir / "runtime/proxy.txt"; }

    TempDir m_dir;
    EnvState m_env = new_app_env(m_dir.path(), {}, std::nullopt, "0");
};

TEST_F(ProxySettingStore, custom_urls_are_checked_before_anything_is_written) {
    struct Case {
        char const* url;
        char const* error;
    };
    Case const cases[] = {
        {"", must_start},
        {" \t ", must_start},
        {"socks5://127.0.0.1:1080", no_socks},
        {"SOCKS://127.0.0.1:1080", no_socks},
        {"sock", must_start},
        {"HTTP://proxy.test:8080", must_start},
        {"ftp://proxy.test:21", must_start},
        {"proxy.test:8080", must_start},
        {"http://proxy.test", needs_port},
        {"http://:8080", needs_port},
        {"http://proxy.test:", needs_port},
        {"http://proxy.test:+", needs_port},
        {"http://proxy.test:65536", needs_port},
        {"http://proxy.test:123456", needs_port},
        {"http://proxy.test:-80", needs_port},
        {"http://proxy.test:8080/path", needs_port},
        // A line break would end the setting early: the reader takes the first line alone.
        {"http://proxy.test\n:8080", no_controls},
        {"http://proxy.test:8080\r\nnone", no_controls},
        {"http://proxy.test\t:8080", no_controls},
        {"http://pro\x01xy.test:8080", no_controls},
        {"http://pro\x7Fxy.test:8080", no_controls},
    };
    for (Case const& test : cases) {
        auto const stored = store_proxy_setting(*m_env, "custom", test.url);
        ASSERT_FALSE(stored) << test.url;
        EXPECT_EQ(stored.error().text(), test.error) << test.url;
        EXPECT_FALSE(std::filesystem::exists(setting_file())) << test.url;
    }
}

TEST_F(ProxySettingStore, an_accepted_custom_url_is_stored_trimmed_as_typed) {
    struct Case {
        char const* url;
        char const* content;
    };
    Case const cases[] = {
        {"http://proxy.test:8080", "custom http://proxy.test:8080"},
        {"https://proxy.test:65535", "custom https://proxy.test:65535"},
        {"http://proxy.test:0", "custom http://proxy.test:0"},
        {"http://proxy.test:+8080", "custom http://proxy.test:+8080"},
        {"http://[::1]:8080", "custom http://[::1]:8080"},
        {"http://user:secret@proxy.test:8080", "custom http://user:secret@proxy.test:8080"},
        {"  http://proxy.test:8080/ \n", "custom http://proxy.test:8080/"},
    };
    for (Case const& test : cases) {
        auto const stored = store_proxy_setting(*m_env, "custom", test.url);
        ASSERT_TRUE(stored) << test.url << ": " << stored.error().text();
        EXPECT_EQ(*stored, setting_file());
        EXPECT_EQ(testing::read_text(setting_file()), test.content) << test.url;
    }
}

TEST_F(ProxySettingStore, the_stored_custom_url_reads_back_as_typed) {
    ASSERT_TRUE(store_proxy_setting(*m_env, "custom", " https://proxy.test:8443/ "));
    EXPECT_EQ(read_proxy_setting(m_dir.path()), (ProxyMode{"custom", "https://proxy.test:8443/"}));
}

TEST_F(ProxySettingStore, none_and_system_ignore_the_url_and_replace_the_old_content) {
    ASSERT_TRUE(store_proxy_setting(*m_env, "custom", "http://a-long-host-name.test:8080"));
    ASSERT_TRUE(store_proxy_setting(*m_env, "system", "http://proxy.test:8080"));
    EXPECT_EQ(testing::read_text(setting_file()), "system");
    ASSERT_TRUE(store_proxy_setting(*m_env, "none", "not even a URL"));
    EXPECT_EQ(testing::read_text(setting_file()), "none");
}

TEST_F(ProxySettingStore, an_unknown_mode_is_refused_with_its_text) {
    for (char const* mode : {"Custom", "SYSTEM", "", "pac"}) {
        auto const stored = store_proxy_setting(*m_env, mode, "http://proxy.test:8080");
        ASSERT_FALSE(stored) << mode;
        EXPECT_EQ(stored.error().text(), std::string("unknown proxy mode: ") + mode);
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir / "runtime"));
}

TEST_F(ProxySettingStore, the_file_is_readable_by_its_owner_alone_even_when_it_was_not) {
    // The URL may name the proxy's user and password.
    auto const mode = [&] {
        struct stat status {};
        EXPECT_EQ(::stat(setting_file().c_str(), &status), 0);
        return status.st_mode & 0777;
    };
    ASSERT_TRUE(store_proxy_setting(*m_env, "custom", "http://user:secret@proxy.test:8080"));
    EXPECT_EQ(mode(), 0600u);

    std::filesystem::permissions(setting_file(), std::filesystem::perms(0644));
    ASSERT_TRUE(store_proxy_setting(*m_env, "custom", "http://user:other@proxy.test:8080"));
    EXPECT_EQ(mode(), 0600u) << "an older file open to others";
}

TEST_F(ProxySettingStore, a_change_killed_at_any_moment_leaves_a_whole_setting) {
    std::string const first = "http://proxy.test:8080";
    std::string const second = "https://user:secret@a-much-longer-proxy-name.test:3128";
    ASSERT_TRUE(store_proxy_setting(*m_env, "custom", first));
    testing::expect_whole_after_kills(
        setting_file(),
        [&](bool write_first) { (void)store_proxy_setting(*m_env, "custom", write_first ? first : second); },
        "custom " + first, "custom " + second);
}

TEST_F(ProxySettingStore, a_folder_that_cannot_be_made_fails_with_the_system_text_alone) {
    testing::write_text(m_dir / "blocked", "a file where the app data folder should be");
    auto const env = new_app_env(m_dir / "blocked", {}, std::nullopt, "0");
    auto const stored = store_proxy_setting(*env, "none", "");
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error().text(), "Not a directory (os error 20)");
}

} // namespace
} // namespace tamsu
