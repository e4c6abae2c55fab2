/*
 * Tests which addresses count as public, then fetches images from a server on the loopback
 * address. Such an address is normally refused, so a test names its server in allowed_address to
 * get through, and omits it or redirects to a second server to see the refusal. Each fetch is
 * checked by its result or by a part of its error text, and the last test bounds how long a fetch
 * may take.
 */
#include "core/web_images/public_address.h"
#include "core/web_images/web_image_fetch.h"
#include "tests/fakes/local_http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>

namespace tamsu {
namespace {

using testing::LocalHttpServer;
using Response = LocalHttpServer::Response;
using namespace std::chrono_literals;

bool public_text_address(std::string const& text) {
    sockaddr_in6 ipv6{};
    if (inet_pton(AF_INET6, text.c_str(), &ipv6.sin6_addr) == 1) {
        ipv6.sin6_family = AF_INET6;
        return is_public_address(reinterpret_cast<sockaddr const*>(&ipv6), sizeof ipv6);
    }
    sockaddr_in ipv4{};
    EXPECT_EQ(inet_pton(AF_INET, text.c_str(), &ipv4.sin_addr), 1) << text;
    ipv4.sin_family = AF_INET;
    return is_public_address(reinterpret_cast<sockaddr const*>(&ipv4), sizeof ipv4);
}

TEST(PublicAddress, only_addresses_of_the_public_internet_count) {
    for (char const* address : {"127.0.0.1",
                                "127.8.9.10",
                                "10.1.2.3",
                                "172.16.0.1",
                                "172.31.255.255",
                                "192.168.1.1",
                                "169.254.169.254",
                                "100.64.0.1",
                                "0.0.0.0",
                                "224.0.0.1",
                                "255.255.255.255",
                                "::",
                                "::1",
                                "fe80::1",
                                "fc00::1",
                                "fd12::1",
                                "ff02::1",
                                "::ffff:127.0.0.1",
                                "::ffff:192.168.0.1",
                                "64:ff9b::a00:1"})
        EXPECT_FALSE(public_text_address(address)) << address;
    for (char const* address :
         {"93.184.216.34", "8.8.8.8", "172.32.0.1", "2606:4700::1111", "::ffff:8.8.8.8"})
        EXPECT_TRUE(public_text_address(address)) << address;
}

Response image(std::string body, std::string type = "image/png") {
    Response response{200, std::move(body)};
    response.content_type = std::move(type);
    return response;
}

Response redirect_to(std::string location) {
    // The fields are filled by position, so the zero delay has to be there for the location to
    // land in its own field.
    return {302, "", 0ms, std::move(location)};
}

// Host and port without a scheme. The port is part of the exception, so a second server on the
// same loopback address is still refused.
std::string allowed(LocalHttpServer const& server) {
    return "127.0.0.1:" + std::to_string(server.port());
}

TEST(WebImageFetch, an_image_from_an_allowed_address_comes_as_its_bytes_and_type) {
    LocalHttpServer web(image("\x89PNG bytes", "IMAGE/PNG; charset=binary"));
    auto const fetched =
        fetch_web_image({.url = web.base_url() + "/chart.png", .allowed_address = allowed(web)});
    ASSERT_TRUE(fetched) << fetched.error().text();
    // The type is lowercased and loses its parameters: "IMAGE/PNG; charset=binary" becomes
    // image/png.
    EXPECT_EQ(fetched->content_type, "image/png");
    EXPECT_EQ(fetched->bytes, "\x89PNG bytes");
}

TEST(WebImageFetch, refuses_what_is_no_small_public_image) {
    // Target of the redirect to loopback. It has a valid image to give, so only the address check
    // stands in the way.
    LocalHttpServer other(image("inside"));
    LocalHttpServer web({image("x")});
    struct Case {
        char const* what;
        Response answer;
        std::string url_path;
        std::size_t max_bytes;
        bool allow_web;
        char const* reason;
    };
    // An SVG is refused although its type begins with image/. In the last case /a redirects to
    // itself, so the fetch ends only because redirects are counted.
    std::vector<Case> const cases{
        {"not an image", image("<html>", "text/html"), "/a", 1000, true, "did not send an image"},
        {"an SVG document", image("<svg/>", "image/svg+xml"), "/a", 1000, true, "did not send an image"},
        {"no type at all", image("x", ""), "/a", 1000, true, "did not send an image"},
        {"too large", image(std::string(2000, 'x')), "/a", 1000, true, "larger than 1000 bytes"},
        {"a failed answer", Response{404, "missing"}, "/a", 1000, true, "answered 404"},
        {"a loopback address", image("x"), "/a", 1000, false, "not on the public internet"},
        {"a redirect to loopback", redirect_to(other.base_url() + "/inside"), "/a", 1000, true,
         "not on the public internet"},
        {"a redirect to another scheme", redirect_to("file:///etc/passwd"), "/a", 1000, true,
         "could not load"},
        {"redirects without end", redirect_to("/a"), "/a", 1000, true, "more than 3 redirects"},
    };
    for (Case const& test : cases) {
        // One server takes the answers in turn, so its port stays the same for all cases.
        web.set_responses({test.answer});
        auto const fetched =
            fetch_web_image({.url = web.base_url() + test.url_path,
                             .max_bytes = test.max_bytes,
                             .allowed_address = test.allow_web ? std::optional(allowed(web)) : std::nullopt});
        EXPECT_FALSE(fetched) << test.what;
        // A fetch that wrongly succeeds has no error to read; skipping it lets the remaining cases
        // run.
        if (fetched)
            continue;
        EXPECT_NE(fetched.error().text().find(test.reason), std::string::npos)
            << test.what << ": " << fetched.error().text();
    }
    // The refusal has to come before any request is sent, not after the answer has arrived.
    EXPECT_TRUE(other.requests().empty());

    // A first URL with another scheme is refused by name, with a different message from a redirect
    // to such a scheme, which ends as "could not load" above.
    for (char const* url : {"file:///etc/passwd", "ftp://example.org/a.png", "data:image/png,x", "blob:x"}) {
        auto const fetched = fetch_web_image({.url = url, .allowed_address = std::nullopt});
        ASSERT_FALSE(fetched) << url;
        EXPECT_NE(fetched.error().text().find("only http and https"), std::string::npos) << url;
    }
}

TEST(WebImageFetch, an_answer_slower_than_the_deadline_is_given_up) {
    Response slow = image("x");
    slow.body_delay = 20s;
    LocalHttpServer web(slow);
    auto const started = std::chrono::steady_clock::now();
    auto const fetched =
        fetch_web_image({.url = web.base_url() + "/a", .timeout = 500ms, .allowed_address = allowed(web)});
    EXPECT_FALSE(fetched);
    // The bound is far above the 500 ms timeout to leave room for a busy machine, yet below the 20
    // s delay, so a fetch that waited for the body would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 15s);
}

} // namespace
} // namespace tamsu
