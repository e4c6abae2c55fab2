/*
 * Runs the capability resolver as a child process on small JSON files in a temporary folder, and
 * judges it by its exit status, its stderr text and the C++ source it writes. run_tool turns a
 * Fixture into three input files and a command line, so the tests vary only two permission lists.
 * Bad references must leave no output file, a denial must win over an allow, and an unchanged
 * result must leave the existing file in place, which its inode number shows.
 */
#include "tamsu/platform/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace tamsu {
namespace {

using testing::TempDir;

// A small world of two areas: "core", whose default set is the window area's default set, and
// "core:window" with two operations. Each test fills in the two lists it is about.
struct Fixture {
    // Both texts are pasted into the JSON documents unescaped, so each must be a complete array
    // with its brackets and quotes.
    std::string capability_permissions; // a JSON array
    std::string window_default_set;     // a JSON array
};

platform::CapturedOutput run_tool(TempDir const& dir, Fixture const& fixture) {
    testing::write_text(dir / "capability.json",
                        R"({"windows": ["main"], "origins": "local", "permissions": )" +
                            fixture.capability_permissions + "}");
    testing::write_text(dir / "core.json",
                        R"({"area": "core", "operations": [], "default": ["core:window:default"]})");
    // Names in an area file may leave out the area: `allow-resize` written here is reported as
    // `core:window:allow-resize`.
    testing::write_text(dir / "core.window.json",
                        R"({"area": "core:window", "operations": ["close", "set_title"], "default": )" +
                            fixture.window_default_set + "}");
    platform::ProcessOptions options;
    options.program = RESOLVE_CAPABILITY_TOOL;
    options.arguments = {(dir / "capability.json").string(), (dir / "grants.cpp").string(),
                         (dir / "core.json").string(), (dir / "core.window.json").string()};
    auto output = platform::run_captured(options);
    EXPECT_TRUE(output) << output.error().text();
    return output ? std::move(*output) : platform::CapturedOutput{};
}

// Replacing a file by a new one changes the number, while writing into the old file keeps it.
ino_t inode_of(std::filesystem::path const& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_ino;
}

TEST(ResolveCapability, fails_the_build_on_an_unknown_malformed_or_cyclic_reference) {
    struct Case {
        Fixture fixture;
        std::string message;
    };
    // A cycle message starts at the first set entered and ends by repeating it. In the last case
    // `default` inside the window area means that area's own default set, a cycle of one, found
    // although the capability asks only for `allow-close`.
    Case const cases[] = {
        {{R"(["core:window:allow-fly"])", R"(["allow-close"])"},
         "unknown permission `core:window:allow-fly` in the capability"},
        {{R"(["core:pane:default"])", R"(["allow-close"])"},
         "unknown permission `core:pane:default` in the capability"},
        // A set the capability does not use is checked all the same.
        {{R"(["core:window:allow-close"])", R"(["allow-close", "allow-resize"])"},
         "unknown permission `core:window:allow-resize` in set `core:window:default`"},
        {{R"(["core:window:allow_close"])", R"(["allow-close"])"},
         "malformed permission `core:window:allow_close`"},
        {{R"(["core::default"])", R"(["allow-close"])"}, "malformed permission `core::default`"},
        {{R"([":default"])", R"(["allow-close"])"}, "malformed permission `:default`"},
        {{R"(["allow-close"])", R"(["allow-close"])"}, "permission `allow-close` names no area"},
        {{R"(["core:default"])", R"(["Allow-Close"])"},
         "core.window.json: malformed permission `Allow-Close`"},
        {{R"(["core:default"])", R"(["core:default"])"},
         "permission sets include each other: core:default -> core:window:default -> core:default"},
        {{R"(["core:window:allow-close"])", R"(["default"])"},
         "permission sets include each other: core:window:default -> core:window:default"},
    };
    for (auto const& [fixture, message] : cases) {
        // A fresh folder for each case, so a grants.cpp found below could only come from this run.
        TempDir dir;
        auto const output = run_tool(dir, fixture);
        EXPECT_EQ(output.status.code, 1) << message;
        EXPECT_NE(output.stderr_text.find(message), std::string::npos) << output.stderr_text;
        EXPECT_FALSE(std::filesystem::exists(dir / "grants.cpp")) << message;
    }
}

TEST(ResolveCapability, a_denied_operation_stays_refused_when_a_set_allows_it) {
    TempDir dir;
    // `close` is allowed through `core:default`, which leads to `core:window:default` and its
    // `allow-close`, and is then removed by `deny-close`. `allow-set-title` must still yield
    // `set_title`, so an empty table would not pass.
    auto const output =
        run_tool(dir, {R"(["core:default", "core:window:allow-set-title", "core:window:deny-close"])",
                       R"(["allow-close"])"});
    ASSERT_EQ(output.status.code, 0) << output.stderr_text;
    std::string const source = testing::read_text(dir / "grants.cpp");
    EXPECT_NE(source.find(R"("plugin:window|set_title")"), std::string::npos) << source;
    EXPECT_EQ(source.find(R"("plugin:window|close")"), std::string::npos) << source;
}

TEST(ResolveCapability, rewrites_the_table_only_when_it_changes) {
    TempDir dir;
    Fixture fixture{R"(["core:default"])", R"(["allow-close"])"};
    ASSERT_EQ(run_tool(dir, fixture).status.code, 0);
    ino_t const first = inode_of(dir / "grants.cpp");

    ASSERT_EQ(run_tool(dir, fixture).status.code, 0);
    EXPECT_EQ(inode_of(dir / "grants.cpp"), first);

    fixture.capability_permissions = R"(["core:default", "core:window:allow-set-title"])";
    ASSERT_EQ(run_tool(dir, fixture).status.code, 0);
    EXPECT_NE(inode_of(dir / "grants.cpp"), first);
    EXPECT_NE(testing::read_text(dir / "grants.cpp").find(R"("plugin:window|set_title")"), std::string::npos);
}

} // namespace
} // namespace tamsu
