/*
 * Checks what a page may ask of the shell. Every granted operation key must have a body, and
 * viewer_window_spec must turn JSON options into either a window description or a refusal with an
 * exact text. The description is plain data, so these tests need no display and open no window.
 */
#include "app/capability/capability.h"
#include "app/shell_operations.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tamsu {
namespace {

constexpr char uuid[] = "3f2b8c1e-9d4a-4e57-b6a1-0c2d7e8f9a10";

// Catches a key that is granted without an implementation. The opposite case, a body without a
// grant, is not checked here.
TEST(ShellOperations, every_granted_operation_has_a_body) {
    for (std::string_view const key : granted_operation_keys())
        EXPECT_TRUE(has_shell_operation(key)) << key;
}

TEST(ShellOperations, only_viewer_windows_of_our_own_pages_may_be_created) {
    std::string const viewer = std::string("viewer-") + uuid;
    struct Case {
        Json options;
        std::optional<std::string> refusal; // none: the window is created
    };
    // Each label case appends the offending label and the closing backtick to this text.
    std::string const label_refusal =
        "only viewer windows, labelled \"viewer-\" and a UUID, may be created: `";
    Case const cases[] = {
        {{{"label", viewer}, {"url", "/detached?directory=%2Ftmp&path=a.txt"}}, std::nullopt},
        {{{"label", "viewer-3F2B8C1E-9D4A-4E57-B6A1-0C2D7E8F9A10"}, {"url", "/detached"}}, std::nullopt},
        {{{"label", "main"}, {"url", "/index.html"}}, label_refusal + "main`"},
        {{{"label", "viewer-"}, {"url", "/detached"}}, label_refusal + "viewer-`"},
        {{{"label", "viewer-42"}, {"url", "/detached"}}, label_refusal + "viewer-42`"},
        {{{"label", viewer + "0"}, {"url", "/detached"}}, label_refusal + viewer + "0`"},
        {{{"label", "viewer-3f2b8c1e_9d4a-4e57-b6a1-0c2d7e8f9a10"}, {"url", "/detached"}},
         label_refusal + "viewer-3f2b8c1e_9d4a-4e57-b6a1-0c2d7e8f9a10`"},
        {{{"label", "viewer-3f2b8c1e-9d4a-4e57-b6a1-0c2d7e8f9a1g"}, {"url", "/detached"}},
         label_refusal + "viewer-3f2b8c1e-9d4a-4e57-b6a1-0c2d7e8f9a1g`"},
        {{{"url", "/detached"}}, "missing text `label`"},
        {{{"label", viewer}, {"url", "https://example.com/"}},
         "a viewer window shows a page of the application only: `https://example.com/`"},
        {{{"label", viewer}, {"url", "//example.com/x"}},
         "a viewer window shows a page of the application only: `//example.com/x`"},
        {{{"label", viewer}, {"url", "tamsu://localhost/detached"}},
         "a viewer window shows a page of the application only: `tamsu://localhost/detached`"},
        {{{"label", viewer}, {"url", "/\\example.com"}},
         "a viewer window shows a page of the application only: `/\\example.com`"},
        {{{"label", viewer}, {"url", "/a\nb"}},
         "a viewer window shows a page of the application only: `/a\nb`"},
        {{{"label", viewer}, {"url", "/detached"}, {"width", "920"}}, "the window's width must be a number"},
        {{{"label", viewer}, {"url", "/detached"}, {"height", 0}}, "the window's height is out of range"},
        {{{"label", viewer}, {"url", "/detached"}, {"width", 1e9}}, "the window's width is out of range"},
    };
    for (auto const& [options, refusal] : cases) {
        auto const spec = viewer_window_spec(options);
        if (refusal) {
            ASSERT_FALSE(spec) << options.dump();
            EXPECT_EQ(spec.error().text(), *refusal);
        } else {
            // The error is read only when the expectation fails, since gtest evaluates streamed
            // text just then.
            EXPECT_TRUE(spec) << options.dump() << ": " << spec.error().text();
        }
    }
}

TEST(ShellOperations, a_viewer_window_keeps_its_label_title_size_and_centring) {
    std::string const viewer = std::string("viewer-") + uuid;
    auto const spec = viewer_window_spec({{"label", viewer},
                                          {"url", "/detached?directory=%2Ftmp&path=a.txt"},
                                          {"title", "a.txt — Tamsu"},
                                          {"width", 920},
                                          {"height", 720},
                                          {"center", true}});
    ASSERT_TRUE(spec) << spec.error().text();
    EXPECT_EQ(spec->label, viewer);
    // The path keeps its query as given; %2F is not decoded to a slash.
    EXPECT_EQ(spec->path, "/detached?directory=%2Ftmp&path=a.txt");
    EXPECT_EQ(spec->title, "a.txt — Tamsu");
    EXPECT_EQ(spec->width, 920);
    EXPECT_EQ(spec->height, 720);
    EXPECT_TRUE(spec->center);
    // Without the center option the window is not centred.
    EXPECT_FALSE(viewer_window_spec({{"label", viewer}, {"url", "/detached"}})->center);
}

} // namespace
} // namespace tamsu
