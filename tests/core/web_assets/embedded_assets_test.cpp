/*
 * Follows a page load through the built-in front end: the root page, then the script that the page
 * names, then the icons, each through resolve_asset. The script's path is taken from the page
 * itself, so a rebuild that renames the bundle needs no change here.
 */
#include "core/web_assets/asset_packing.h"
#include "core/web_assets/asset_resolver.h"
#include "core/web_assets/embedded_assets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>

namespace tamsu {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Reads the real front-end build that the executable carries, so this fails when the blob is not
// where the table says.
TEST(EmbeddedFrontend, serves_the_page_and_its_main_bundle) {
    FrontendAssets const& assets = embedded_frontend_assets();

    auto const page = resolve_asset(assets, "/", PageHost::Desktop);
    ASSERT_TRUE(page) << page.error().text();
    EXPECT_EQ(page->content_type, "text/html");
    EXPECT_THAT(page->bytes, HasSubstr("<div id=\"root\">"));

    std::smatch bundle_source;
    // Group 1 is the path without its quotes. The match holds iterators into page->bytes, so that
    // string must stay alive and unchanged until the path is copied out.
    ASSERT_TRUE(std::regex_search(page->bytes, bundle_source, std::regex("src=\"(/assets/[^\"]+\\.js)\"")));
    std::string const bundle_path = bundle_source[1];
    EXPECT_THAT(assets.keys(), Contains(bundle_path));
    auto const bundle = resolve_asset(assets, bundle_path, PageHost::Desktop);
    ASSERT_TRUE(bundle) << bundle.error().text();
    EXPECT_EQ(bundle->content_type, "text/javascript");
    // The hash is taken over the decoded script, so the table's list must have been made from the
    // same bytes that are served.
    EXPECT_THAT(assets.script_hashes(), Contains(script_hash(bundle->bytes)));
}

// The windows' default icon is this file, so it must be a 32 x 32 PNG.
TEST(EmbeddedFrontend, carries_the_icons_at_the_root) {
    FrontendAssets const& assets = embedded_frontend_assets();
    auto const icon = resolve_asset(assets, "/favicon-32x32.png", PageHost::Desktop);
    ASSERT_TRUE(icon) << icon.error().text();
    EXPECT_EQ(icon->content_type, "image/png");
    // A PNG starts with an 8-byte signature, a 4-byte chunk length and the 4-byte type IHDR; the
    // width is at 16 to 19 and the height at 20 to 23, so 24 bytes are needed.
    ASSERT_GE(icon->bytes.size(), 24u);
    // Reads four bytes, highest first: 00 00 00 20 gives 32. The cast to unsigned char keeps bytes
    // from 0x80 up from being sign-extended and spoiling the higher bits.
    auto const dimension = [&](std::size_t at) {
        auto const byte = [&](std::size_t i) { return static_cast<unsigned char>(icon->bytes[at + i]); };
        return (byte(0) << 24) | (byte(1) << 16) | (byte(2) << 8) | byte(3);
    };
    EXPECT_EQ(dimension(16), 32u);
    EXPECT_EQ(dimension(20), 32u);
    EXPECT_EQ(resolve_asset(assets, "/favicon.ico", PageHost::Desktop)->content_type,
              "image/vnd.microsoft.icon");
    EXPECT_EQ(resolve_asset(assets, "/apple-touch-icon.png", PageHost::Desktop)->content_type, "image/png");
}

} // namespace
} // namespace tamsu
