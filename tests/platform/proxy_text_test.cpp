#include "tamsu/platform/system_proxy.h"

#include <gtest/gtest.h>

namespace tamsu::platform {
namespace {

TEST(ProxyText, a_proxy_text_gives_one_http_or_https_proxy_url) {
    struct Case {
        char const* text;
        std::optional<std::string> url;
    };
    Case const cases[] = {
        {"proxy.test:8080", "http://proxy.test:8080"},
        {"http=plain.test:80;https=secure.test:443", "http://secure.test:443"},
        {"https=secure.test:443 http=plain.test:80", "http://secure.test:443"},
        {"HTTP=plain.test:80", "http://plain.test:80"},
        {"HTTPS://Proxy.Test:8443//", "https://Proxy.Test:8443"},
        {"http://user:secret@proxy.test:3128/", "http://user:secret@proxy.test:3128"},
        {"first.test:1;second.test:2", "http://first.test:1"},
        {"plain.test:1 http=named.test:2", "http://named.test:2"},
        {"https=socks5://socks.test:1080;https=later.test:443", "http://later.test:443"},
        {"https=;http=plain.test:80", "http://plain.test:80"},
        {" ;; \t\n proxy.test:8080 ;", "http://proxy.test:8080"},
        {"socks=socks.test:1080", std::nullopt},
        {"ftp=ftp.test:21", std::nullopt},
        {"=proxy.test:8080", std::nullopt},
        {"socks5://socks.test:1080", std::nullopt},
        {"ftp://ftp.test:21", std::nullopt},
        {"///", std::nullopt},
        {"", std::nullopt},
    };
    for (Case const& test : cases)
        EXPECT_EQ(normalize_proxy_string(test.text), test.url) << test.text;
}

TEST(ProxyText, a_bypass_text_keeps_hosts_and_domain_suffixes) {
    struct Case {
        char const* text;
        std::vector<std::string> bypass;
    };
    Case const cases[] = {
        {"<LOCAL>;*.corp.test intra*,build.test", {".corp.test", "build.test"}},
        {"localhost, 127.0.0.0/8 ;; ::1", {"localhost", "127.0.0.0/8", "::1"}},
        {"10.*;*;*.*.test", {}},
        {"", {}},
    };
    for (Case const& test : cases)
        EXPECT_EQ(parse_proxy_bypass(test.text), test.bypass) << test.text;
}

} // namespace
} // namespace tamsu::platform
