/*
 * Follows a request path through resolve_asset to the file, content type and page policy it
 * answers with. The path is decoded and freed of outer slashes, then looked up as it is, with
 * ".html", with "/index.html" and at last as the index page, so client-side routes still get a
 * page. Entries come from a packed fixture or are built by hand to break one of those steps.
 * web_asset_lookup and mark_sign_in_first are checked on their own, and the policy is taken apart
 * by directive().
 */
#include "core/web_assets/asset_packing.h"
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
    // Lookups leave the assets unchanged, so one packed fixture serves all cases.
    FixtureFrontend const fixture;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.request);
        auto const answer = resolve_asset(fixture.assets(), c.request, PageHost::Desktop);
        ASSERT_TRUE(answer) << answer.error().text();
        // A missing script such as /assets/missing-1234.js is answered with the index page too,
        // and not with an error. Callers therefore cannot tell a missing file from a route by
        // success alone; the content type shows it.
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
        // The 0 is the preview port, passed only to reach the log callback after it.
        auto const answer = resolve_asset(fixture.assets(), c.request, PageHost::Desktop, 0,
                                          [&](std::string const& message) { messages.push_back(message); });
        ASSERT_TRUE(answer) << answer.error().text();
        // Each message names the candidate to be tried next, so their number tells how far the
        // search went: none for a direct hit, one for guide.html, three when only the index page
        // is left. Names appear without the leading slash.
        EXPECT_EQ(messages, c.messages);
    }
}

TEST(AssetResolver, an_entry_that_does_not_decode_counts_as_missing) {
    FixtureFrontend const fixture;
    auto const& files = fixture.packed().files;
    // Searches by the key member through a projection; the keys start with a slash.
    auto const index = std::ranges::find(files, "/index.html", &PackedFile::key);
    ASSERT_NE(index, files.end());
    // Only the script is broken here. The index page keeps its real compressed bytes, so the
    // fallback has something to land on.
    std::vector<AssetEntry> const entries{{"/assets/index-AbCd1234.js", "not a brotli stream"},
                                          {"/index.html", index->compressed}};
    FrontendAssets const assets(entries, {});

    // No fixture file matches the script's name with ".html" or "/index.html" added, so the search
    // runs on to the index page. The content type has to follow the file that was served, not the
    // one requested.
    auto const answer = resolve_asset(assets, "/assets/index-AbCd1234.js", PageHost::Desktop);
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_EQ(answer->bytes, fixture_bytes("index.html"));
    EXPECT_EQ(answer->content_type, "text/html");
}

TEST(AssetResolver, fails_without_an_index_page) {
    std::vector<AssetEntry> const broken_index{{"/index.html", "not a brotli stream"}};
    // An index page that is absent and one that does not decode must end in the same way.
    for (FrontendAssets const& assets : {FrontendAssets({}, {}), FrontendAssets(broken_index, {})}) {
        auto const answer = resolve_asset(assets, "/live/ses_123", PageHost::Desktop);
        ASSERT_FALSE(answer);
        // The error names the path that was requested, not the index page that was tried last.
        EXPECT_EQ(answer.error().text(), "asset not found: live/ses_123");
        EXPECT_FALSE(web_asset_lookup(assets, "/live/ses_123"));
    }
}

TEST(AssetResolver, web_asset_lookup_gives_bytes_and_content_type) {
    FixtureFrontend const fixture;
    auto const answer = web_asset_lookup(fixture.assets(), "/assets/index-x.css");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->bytes, fixture_bytes("assets/index-x.css"));
    EXPECT_EQ(answer->content_type, "text/css");
    // A stylesheet carries no policy; the route test below finds one on a page.
    EXPECT_EQ(answer->content_security_policy, std::nullopt);
}

TEST(AssetResolver, marks_a_page_that_opens_on_the_sign_in) {
    struct Case {
        std::string page;
        std::string marked;
    };
    Case const cases[] = {
        {"<!doctype html>\n<html lang=\"en\"><head></head></html>",
         "<!doctype html>\n<html data-start-screen=\"sign-in\" lang=\"en\"><head></head></html>"},
        {"<html><body></body></html>", "<html data-start-screen=\"sign-in\"><body></body></html>"},
        // Without the element there is nothing to mark.
        {"<!doctype html><p>text</p>", "<!doctype html><p>text</p>"},
        {"", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.page);
        // The marking edits the string in place, so it works on a copy and leaves the case as it
        // is.
        std::string page = c.page;
        mark_sign_in_first(page);
        // The attribute goes right after "<html", ahead of those already there. The "html" in the
        // doctype must not be taken for the element.
        EXPECT_EQ(page, c.marked);
    }
}

// The directive `name` of a policy, without its name; empty when the policy lacks it.
std::string directive(std::string const& policy, std::string const& name) {
    // The space after the name keeps a longer name that merely begins with it from matching; the
    // check below wants "; " in front of a match that is not at the start.
    std::size_t const start = policy.find(name + " ");
    if (start == std::string::npos || (start > 0 && policy.compare(start - 2, 2, "; ") != 0))
        return {};
    std::size_t const end = policy.find(';', start);
    // Skips the name and its space. In "img-src 'self'; x" the name starts at 0 and the semicolon
    // is at 14, so the value starts at 8 and has 14 - 0 - 7 - 1 = 6 characters. The last directive
    // has no semicolon and runs to the end of the policy.
    return policy.substr(start + name.size() + 1,
                         end == std::string::npos ? end : end - start - name.size() - 1);
}

TEST(AssetResolver, a_page_carries_a_policy_that_admits_only_our_own_scripts) {
    FixtureFrontend const fixture;
    // The whole inline element is searched for, as the policy admits it by the hash of exactly the
    // text between its tags. A single changed byte would give another hash, and the browser would
    // refuse to run it.
    std::string const flag = "<script>" + std::string(web_client_flag_script) + "</script>";
    struct Case {
        PageHost host;
        std::uint16_t preview_port;
        std::string extra_script_sources;
        std::string connect_sources;
        // A frame that navigates itself is held to these too: to the preview server alone.
        std::string frame_sources;
        // No web address: a renderer that draws one as it is loads nothing.
        std::string image_sources;
        // Whether the page holds the flag script, which is expected for the web client alone.
        bool flagged;
    };
    Case const cases[] = {
        {PageHost::Desktop, 4242, "", "'self' data: blob: http://127.0.0.1:*", "http://127.0.0.1:4242",
         "'self' data: blob: http://127.0.0.1:4242", false},
        {PageHost::Desktop, 0, "", "'self' data: blob: http://127.0.0.1:*", "'none'",
         "'self' data: blob:", false},
        {PageHost::WebClient, 0, " " + script_hash(web_client_flag_script), "'self' data: blob:", "'self'",
         "'self' data: blob:", true},
    };
    // Builds the expected source list in the order of script_hashes(). The web client's extra hash
    // is appended after these, which is why its case starts with a space.
    std::string own_scripts = "'self'";
    for (std::string const& hash : fixture.assets().script_hashes())
        own_scripts += " " + hash;
    // Without any hash the comparison below would still pass but say nothing about the scripts.
    ASSERT_FALSE(fixture.assets().script_hashes().empty());
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.host));
        // Asks for a route, so the policy is seen on an index page reached by fallback. Port 0
        // means that there is no preview server: on the desktop, frames then get 'none' and images
        // lose the http source.
        auto const page = resolve_asset(fixture.assets(), "/live/ses_1", c.host, c.preview_port);
        ASSERT_TRUE(page) << page.error().text();
        ASSERT_TRUE(page->content_security_policy);
        std::string const& policy = *page->content_security_policy;
        EXPECT_EQ(directive(policy, "script-src"), own_scripts + c.extra_script_sources);
        EXPECT_EQ(directive(policy, "connect-src"), c.connect_sources);
        EXPECT_EQ(directive(policy, "frame-src"), c.frame_sources);
        EXPECT_EQ(directive(policy, "img-src"), c.image_sources);
        EXPECT_EQ(directive(policy, "default-src"), "'self'");
        EXPECT_EQ(directive(policy, "object-src"), "'none'");
        EXPECT_EQ(directive(policy, "base-uri"), "'none'");
        EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
        EXPECT_EQ(page->bytes.find(flag) != std::string::npos, c.flagged);

        // Scripts are answered unchanged and without a policy for either host; the flag goes into
        // pages only.
        auto const script = resolve_asset(fixture.assets(), "/assets/index-AbCd1234.js", c.host);
        ASSERT_TRUE(script) << script.error().text();
        EXPECT_EQ(script->content_security_policy, std::nullopt);
        EXPECT_EQ(script->bytes, fixture_bytes("assets/index-AbCd1234.js"));
    }
}

} // namespace
} // namespace tamsu
