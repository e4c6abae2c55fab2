#include "core/web_assets/asset_resolver.h"
#include "tests/core/web_assets/fixture_frontend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::fixture_bytes;
using testing::FixtureFrontend;

TEST(AssetResolver, answers_files_and_falls_back_for_routes) {
    struct Case {
        char const* request;
        char const* file;
        char const* content_type;
    };
    Case const cases[] = {
        {"/", "index.html", "text/html"},
        {"", "index.html", "text/html"},
        {"index.html", "index.html", "text/html"},
        {"/assets/index-AbCd1234.js", "assets/index-AbCd1234.js", "text/javascript"},
        {"/assets/index-AbCd1234.js/", "assets/index-AbCd1234.js", "text/javascript"},
        {"/assets/index%2DAbCd1234.js", "assets/index-AbCd1234.js", "text/javascript"},
        {"/assets/index%2dAbCd1234.js", "assets/index-AbCd1234.js", "text/javascript"},
        {"/assets/index-x.css", "assets/index-x.css", "text/css"},
        {"/assets/logo.png", "assets/logo.png", "image/png"},
        {"/assets/inter.woff2", "assets/inter.woff2", "application/font-woff"},
        {"/favicon.ico", "favicon.ico", "image/png"},
        {"/guide", "guide.html", "text/html"},
        {"/docs", "docs/index.html", "text/html"},
        {"/docs/", "docs/index.html", "text/html"},
        {"/live/ses_123", "index.html", "text/html"},
        {"/settings/general/", "index.html", "text/html"},
        {"/assets/missing-1234.js", "index.html", "text/html"},
        // Invalid UTF-8 after decoding is replaced, not refused.
        {"/caf%E9.txt", "caf\xEF\xBF\xBD.txt", "text/plain"},
        // Escapes that are not "%" and two hex digits stay as written.
        {"/100%zz.txt", "100%zz.txt", "text/plain"},
        {"/50%", "50%", "application/octet-stream"},
    };
    FixtureFrontend const fixture;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.request);
        auto const answer = resolve_asset(fixture.assets(), c.request);
        ASSERT_TRUE(answer) << answer.error().text();
        EXPECT_EQ(answer->bytes, fixture_bytes(c.file));
        EXPECT_EQ(answer->content_type, c.content_type);
    }
}

TEST(AssetResolver, tells_the_debug_log_of_each_fallback) {
    struct Case {
        char const* request;
        std::vector<std::string> messages;
    };
    Case const cases[] = {
        {"/assets/index-AbCd1234.js", {}},
        {"/guide", {"Asset `guide` not found; fallback to guide.html"}},
        {"/live/ses_123",
         {"Asset `live/ses_123` not found; fallback to live/ses_123.html",
          "Asset `live/ses_123` not found; fallback to live/ses_123/index.html",
          "Asset `live/ses_123` not found; fallback to index.html"}},
    };
    FixtureFrontend const fixture;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.request);
        std::vector<std::string> messages;
        auto const answer = resolve_asset(fixture.assets(), c.request,
                                          [&](std::string const& message) { messages.push_back(message); });
        ASSERT_TRUE(answer) << answer.error().text();
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(AssetResolver, an_entry_that_does_not_decode_counts_as_missing) {
    FixtureFrontend const fixture;
    auto const& files = fixture.packed().files;
    auto const index = std::ranges::find(files, "/index.html", &PackedFile::key);
    ASSERT_NE(index, files.end());
    std::vector<AssetEntry> const entries{{"/assets/index-AbCd1234.js", "not a brotli stream"},
                                          {"/index.html", index->compressed}};
    FrontendAssets const assets(entries, {});

    auto const answer = resolve_asset(assets, "/assets/index-AbCd1234.js");
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_EQ(answer->bytes, fixture_bytes("index.html"));
    EXPECT_EQ(answer->content_type, "text/html");
}

TEST(AssetResolver, fails_without_an_index_page) {
    std::vector<AssetEntry> const broken_index{{"/index.html", "not a brotli stream"}};
    for (FrontendAssets const& assets : {FrontendAssets({}, {}), FrontendAssets(broken_index, {})}) {
        auto const answer = resolve_asset(assets, "/live/ses_123");
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().text(), "asset not found: live/ses_123");
        EXPECT_EQ(web_asset_lookup(assets, "/live/ses_123"), std::nullopt);
    }
}

TEST(AssetResolver, web_asset_lookup_gives_bytes_and_content_type) {
    FixtureFrontend const fixture;
    auto const answer = web_asset_lookup(fixture.assets(), "/assets/index-x.css");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->first, fixture_bytes("assets/index-x.css"));
    EXPECT_EQ(answer->second, "text/css");
}

} // namespace
} // namespace tamsu
