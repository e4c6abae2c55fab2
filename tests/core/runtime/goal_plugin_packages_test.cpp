/*
 * Tests edits and lookups on npm package files: removing entry points, setting the version of
 * @opencode-ai/plugin, reading declared and installed versions, and judging whether a lock may be
 * replaced. The editing functions write only when something changes, and then lay out the whole
 * file anew with two spaces of indentation. A file that is not a JSON object is left as it was and
 * an error text comes back. The lookups answer with no value or false instead of an error.
 */
#include "core/runtime/goal_plugin_packages.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using ::testing::EndsWith;
using testing::read_text;
using ::testing::StartsWith;
using testing::TempDir;
using testing::write_text;

TEST(GoalPluginPackages, a_spec_matches_only_the_exact_version_behind_operators) {
    struct Case {
        char const* spec;
        bool matches;
    };
    // Leading operators and blanks are dropped and the rest must equal the version. So ^ 1.18.33
    // matches, while 1.18.x, * and 1.18.33 - 1.19.0 do not, although npm would accept 1.18.33 for
    // each of them.
    Case const cases[] = {
        {"1.18.33", true},  {"^1.18.33", true},          {"~1.18.33", true},      {">=1.18.33", true},
        {"v1.18.33", true}, {" = 1.18.33 ", true},       {"\t^ 1.18.33\n", true}, {"1.18.3", false},
        {"1.18.x", false},  {"1.18.33 - 1.19.0", false}, {"1.18.33 || 2", false}, {"*", false},
        {"", false},        {"latest", false},
    };
    for (auto const& [spec, matches] : cases)
        EXPECT_EQ(dependency_spec_matches("1.18.33", spec), matches) << '"' << spec << '"';
}

TEST(GoalPluginPackages, entry_points_are_stripped_with_the_last_member_taking_the_gap) {
    TempDir dir;
    auto const file = dir / "package.json";
    write_text(file,
               R"({"name": "p", "main": "index.js", "private": true, "exports": "./x.js", "version": "1"})");
    // Taking out main moves version, the last member, into its place; exports is then last and
    // goes without a move. That leaves name, version, private. The other order of removal ends the
    // same.
    ASSERT_TRUE(strip_package_entry_points(file));
    EXPECT_EQ(read_text(file), "{\n  \"name\": \"p\",\n  \"version\": \"1\",\n  \"private\": true\n}\n");
}

TEST(GoalPluginPackages, a_package_without_entry_points_or_that_is_missing_is_not_written) {
    TempDir dir;
    auto const file = dir / "package.json";
    EXPECT_TRUE(strip_package_entry_points(file));
    EXPECT_FALSE(std::filesystem::exists(file));
    // The odd spacing tells whether the file was written, because a rewrite would bring the
    // indented layout and a final line feed.
    write_text(file, "{ \"name\":\"p\" }");
    EXPECT_TRUE(strip_package_entry_points(file));
    EXPECT_EQ(read_text(file), "{ \"name\":\"p\" }");
}

TEST(GoalPluginPackages, a_package_that_is_not_a_json_object_is_left_as_it_is) {
    TempDir dir;
    auto const file = dir / "package.json";
    for (char const* content : {"{\"main\": ", "[\"main\"]"}) {
        write_text(file, content);
        // Both functions run before the loop body starts, so the content read after the loop shows
        // that neither of them wrote.
        for (auto const& result : {strip_package_entry_points(file), set_plugin_dependency(file, "1.0.0")}) {
            ASSERT_FALSE(result);
            EXPECT_THAT(result.error().text(), StartsWith(file.string() + " is not "));
        }
        EXPECT_EQ(read_text(file), content);
    }
    // The two kinds of failure have their own texts: input that does not parse, and input that
    // parses to something other than an object.
    write_text(file, "{\"main\": ");
    EXPECT_THAT(strip_package_entry_points(file).error().text(), EndsWith(") \u2014 left as it is"));
    write_text(file, "[]");
    EXPECT_EQ(strip_package_entry_points(file).error().text(), file.string() + " is not a JSON object");
}

TEST(GoalPluginPackages, setting_the_dependency_keeps_other_members_in_place) {
    TempDir dir;
    auto const file = dir / "package.json";
    write_text(file, R"({"dependencies": {"a": "1", "@opencode-ai/plugin": "0.9.0", "b": "2"}, "x": 1})");
    ASSERT_TRUE(set_plugin_dependency(file, "^1.0.0"));
    EXPECT_EQ(read_text(file), "{\n  \"dependencies\": {\n    \"a\": \"1\",\n    \"@opencode-ai/plugin\": "
                               "\"^1.0.0\",\n    \"b\": \"2\"\n  },\n  \"x\": 1\n}\n");
    EXPECT_EQ(plugin_dependency_spec(file), "^1.0.0");

    write_text(file, R"({"name": "p"})");
    ASSERT_TRUE(set_plugin_dependency(file, "1.0.0"));
    EXPECT_EQ(read_text(file), "{\n  \"name\": \"p\",\n  \"dependencies\": {\n    \"@opencode-ai/plugin\": "
                               "\"1.0.0\"\n  }\n}\n");

    write_text(file, R"({"dependencies":{"@opencode-ai/plugin":"1.0.0"}})");
    ASSERT_TRUE(set_plugin_dependency(file, "1.0.0"));
    EXPECT_EQ(read_text(file), R"({"dependencies":{"@opencode-ai/plugin":"1.0.0"}})")
        << "already set: not written";

    // A dependencies member of another type is reported as an error; only an absent one is
    // created, as for the package with just a name above.
    write_text(file, R"({"dependencies": ["@opencode-ai/plugin"]})");
    EXPECT_EQ(set_plugin_dependency(file, "1.0.0").error().text(),
              file.string() + " has a \"dependencies\" that is not an object");

    // Unlike strip_package_entry_points, which accepts a missing file, this function needs a file
    // to edit.
    EXPECT_EQ(set_plugin_dependency(dir / "missing.json", "1.0.0").error().text(),
              "No such file or directory (os error 2)");
}

TEST(GoalPluginPackages, versions_are_read_only_where_they_are_texts) {
    TempDir dir;
    EXPECT_EQ(plugin_dependency_spec(dir / "package.json"), std::nullopt);
    // A number is treated like an absent version and is not converted to the text 1.
    write_text(dir / "package.json", R"({"dependencies": {"@opencode-ai/plugin": 1}})");
    EXPECT_EQ(plugin_dependency_spec(dir / "package.json"), std::nullopt);

    auto const installed = dir / "node_modules/@opencode-ai/plugin/package.json";
    EXPECT_EQ(installed_plugin_version(dir / "node_modules"), std::nullopt);
    write_text(installed, R"({"name": "@opencode-ai/plugin", "version": "1.18.33"})");
    EXPECT_EQ(installed_plugin_version(dir / "node_modules"), "1.18.33");
    write_text(installed, "{\"version\": ");
    EXPECT_EQ(installed_plugin_version(dir / "node_modules"), std::nullopt);
}

TEST(GoalPluginPackages, a_lock_may_be_replaced_unless_its_root_declares_another_dependency) {
    struct Case {
        char const* lock;
        bool only_plugin;
    };
    // Wrong shapes outside the root's dependencies, such as an array for packages, count as
    // declaring nothing and give true. A dependencies member that is a string, or a lock that does
    // not parse, gives false: what cannot be judged is not given up for replacement.
    Case const cases[] = {
        {R"({"packages": {"": {"dependencies": {"@opencode-ai/plugin": "1.0.0"}}}})", true},
        {R"({"packages": {"": {"dependencies": {}}}})", true},
        {R"({"packages": {"": {"name": "p"}}})", true},
        {R"({"packages": {}})", true},
        {R"({"lockfileVersion": 3})", true},
        {R"({"packages": []})", true},
        {R"([1])", true},
        {R"({"packages": {"": {"dependencies": {"@opencode-ai/plugin": "1", "left-pad": "1"}}}})", false},
        {R"({"packages": {"": {"dependencies": "@opencode-ai/plugin"}}})", false},
        {"{\"packages\": ", false},
    };
    TempDir dir;
    for (auto const& [lock, only_plugin] : cases) {
        write_text(dir / "package-lock.json", lock);
        EXPECT_EQ(lock_declares_only_plugin(dir / "package-lock.json"), only_plugin) << lock;
    }
    // False also stands for a missing lock, so it does not prove that other dependencies were
    // found.
    EXPECT_FALSE(lock_declares_only_plugin(dir / "missing.json"));
}

} // namespace
} // namespace tamsu
