/*
 * Tests copying shipped plugins from the resource folder into the profile's configuration folder.
 * For the goal plugin the dependencies come first: the shipped marker, lock and tree are checked,
 * the profile's package.json is adjusted, and node_modules, lock and marker follow; the plugin
 * file itself is copied last. A failed stage prints one line to stderr, yields no path and ends
 * the deployment. The other plugins are single files that need only the copy. Stderr is captured
 * because the returned path alone does not tell why a deployment failed.
 */
#include "core/runtime/plugin_deployment.h"
#include "core/runtime/profile_resources.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using ::testing::HasSubstr;
using testing::read_text;
using testing::TempDir;
using testing::write_text;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;
namespace fs = std::filesystem;

// The layout on one line matters: a first deployment must bring this text over byte for byte,
// while an edited package would come out indented.
constexpr char const* shipped_package =
    R"({"name": "goal-plugin", "private": true, "dependencies": {"@opencode-ai/plugin": "1.2.3"}})";
constexpr char const* shipped_lock =
    R"({"lockfileVersion": 3, "packages": {"": {"dependencies": {"@opencode-ai/plugin": "1.2.3"}}}})";

// The later members are built from dir and env, so the order of declaration matters. Only paths
// are prepared here: a test that wants a goal plugin must call ship_goal_plugin before deploy.
struct Profile {
    TempDir dir;
    EnvState env = new_app_env(dir / "app", dir / "resources", std::nullopt, "1.0.0");
    fs::path shipped = dir / "resources/goal-plugin";
    fs::path profile = profile_config_dir(*env);

    // A goal plugin whose dependency tree holds `installed` while its marker says 1.2.3.
    void ship_goal_plugin(std::string const& installed = "1.2.3") const {
        write_text(shipped / "goal-plugin.server.js", "export default {}\n");
        // The leading space is there to be trimmed: the deployed marker must read 1.2.3 and a line
        // feed, nothing more.
        write_text(shipped / ".opencode-plugin-version", " 1.2.3\n");
        write_text(shipped / "package.json", shipped_package);
        write_text(shipped / "package-lock.json", shipped_lock);
        // Only this version follows the argument. Package, lock and marker stay at 1.2.3, which
        // lets a test make the tree disagree with them.
        write_text(shipped / "node_modules/@opencode-ai/plugin/package.json",
                   R"({"name": "@opencode-ai/plugin", "version": ")" + installed + "\"}");
        write_text(shipped / "node_modules/@opencode-ai/plugin/index.js", "shipped\n");
    }

    // Deploys the goal plugin and answers what it printed.
    std::string deploy(std::optional<fs::path>& deployed) const {
        // GoogleTest allows one stderr capture at a time, so this one must be read out before the
        // next begins.
        CaptureStderr();
        deployed = deploy_goal_plugin(*env);
        return GetCapturedStderr();
    }
};

TEST(PluginDeployment, a_first_deployment_brings_the_whole_tree_and_marks_the_version) {
    Profile setup;
    setup.ship_goal_plugin();
    std::optional<fs::path> deployed;
    EXPECT_EQ(setup.deploy(deployed), "");

    EXPECT_EQ(deployed, setup.profile / "goal-plugin.server.js");
    EXPECT_EQ(read_text(setup.profile / "goal-plugin.server.js"), "export default {}\n");
    EXPECT_EQ(read_text(setup.profile / "node_modules/@opencode-ai/plugin/index.js"), "shipped\n");
    EXPECT_EQ(read_text(setup.profile / "package.json"), shipped_package);
    EXPECT_EQ(read_text(setup.profile / "package-lock.json"), shipped_lock);
    EXPECT_EQ(read_text(setup.profile / ".opencode-plugin-version"), "1.2.3\n");
}

TEST(PluginDeployment, a_second_deployment_copies_nothing_but_the_plugin_file) {
    Profile setup;
    setup.ship_goal_plugin();
    std::optional<fs::path> deployed;
    ASSERT_EQ(setup.deploy(deployed), "");

    // A full update would overwrite both of these.
    write_text(setup.profile / "node_modules/@opencode-ai/plugin/index.js", "left by the first launch\n");
    // This lock declares no dependency of the user's own, so a full update would put the shipped
    // lock in its place.
    write_text(setup.profile / "package-lock.json", R"({"packages": {}})");
    // The profile must still count as current without its marker, so the decision to skip the
    // update cannot rest on that file.
    fs::remove(setup.profile / ".opencode-plugin-version");
    // The plugin file is copied even when the dependencies are up to date, so a newer one still
    // reaches the profile.
    write_text(setup.shipped / "goal-plugin.server.js", "export default { newer: true }\n");

    EXPECT_EQ(setup.deploy(deployed), "");
    EXPECT_EQ(deployed, setup.profile / "goal-plugin.server.js");
    EXPECT_EQ(read_text(setup.profile / "goal-plugin.server.js"), "export default { newer: true }\n");
    EXPECT_EQ(read_text(setup.profile / "node_modules/@opencode-ai/plugin/index.js"),
              "left by the first launch\n");
    EXPECT_EQ(read_text(setup.profile / "package-lock.json"), R"({"packages": {}})");
    EXPECT_EQ(read_text(setup.profile / ".opencode-plugin-version"), "1.2.3\n") << "the marker is restored";
}

TEST(PluginDeployment, a_shipped_tree_of_another_version_than_its_marker_is_refused) {
    Profile setup;
    // The tree now says 1.2.4 while the marker says 1.2.3. The mismatch is found before the marker
    // is written or the plugin file copied, so the profile receives neither.
    setup.ship_goal_plugin("1.2.4");
    std::optional<fs::path> deployed;
    EXPECT_EQ(setup.deploy(deployed), "failed to deploy goal plugin dependencies: OpenCode plugin dependency "
                                      "version does not match the bundled runtime\n");
    EXPECT_EQ(deployed, std::nullopt);
    EXPECT_FALSE(fs::exists(setup.profile / ".opencode-plugin-version"));
    EXPECT_FALSE(fs::exists(setup.profile / "goal-plugin.server.js"));
}

TEST(PluginDeployment, broken_shipped_pieces_are_reported_and_the_plugin_not_copied) {
    struct Case {
        char const* what;
        // A lambda that captures nothing converts to this plain function pointer, so each case can
        // carry its own way of damaging the shipped folder.
        void (*spoil)(fs::path const& shipped);
        char const* text;
    };
    Case const cases[] = {
        {"no marker", [](fs::path const& shipped) { fs::remove(shipped / ".opencode-plugin-version"); },
         "bundled goal plugin dependencies are missing"},
        {"blank marker",
         [](fs::path const& shipped) { write_text(shipped / ".opencode-plugin-version", " \n\t"); },
         "bundled OpenCode plugin version is empty"},
        {"no lock", [](fs::path const& shipped) { fs::remove(shipped / "package-lock.json"); },
         "bundled OpenCode plugin dependency tree is incomplete"},
        {"no node_modules", [](fs::path const& shipped) { fs::remove_all(shipped / "node_modules"); },
         "bundled OpenCode plugin dependency tree is incomplete"},
    };
    for (auto const& [what, spoil, text] : cases) {
        SCOPED_TRACE(what);
        // Each case needs a fresh setup, since the damage stays in the shipped folder and would
        // add up.
        Profile setup;
        setup.ship_goal_plugin();
        spoil(setup.shipped);
        std::optional<fs::path> deployed;
        EXPECT_EQ(setup.deploy(deployed),
                  "failed to deploy goal plugin dependencies: " + std::string(text) + "\n");
        EXPECT_EQ(deployed, std::nullopt);
        EXPECT_FALSE(fs::exists(setup.profile / "goal-plugin.server.js"));
    }
}

TEST(PluginDeployment, the_users_package_keeps_its_dependencies_and_loses_its_entry_point) {
    Profile setup;
    setup.ship_goal_plugin();
    // main goes, and dependencies, the last member, takes its place. Within dependencies the
    // plugin keeps its position and changes from 1.0.0 to the shipped 1.2.3, while left-pad stays
    // as it was.
    write_text(setup.profile / "package.json",
               R"({"main": "index.js", "dependencies": {"@opencode-ai/plugin": "1.0.0", "left-pad": "^1"}})");
    std::optional<fs::path> deployed;
    EXPECT_EQ(setup.deploy(deployed), "");
    EXPECT_TRUE(deployed);
    EXPECT_EQ(read_text(setup.profile / "package.json"),
              "{\n  \"dependencies\": {\n    \"@opencode-ai/plugin\": \"1.2.3\",\n    \"left-pad\": \"^1\"\n "
              " }\n}\n");
}

TEST(PluginDeployment, a_lock_of_the_users_own_dependencies_stays) {
    struct Case {
        char const* lock;
        bool kept;
    };
    // Only the first lock names a package besides the plugin, and replacing it would lose the
    // versions resolved for the user's own dependencies. The other two hold nothing of that kind
    // and are overwritten.
    Case const cases[] = {
        {R"({"packages": {"": {"dependencies": {"@opencode-ai/plugin": "1.0.0", "left-pad": "^1"}}}})", true},
        {R"({"packages": {"": {"dependencies": {"@opencode-ai/plugin": "1.0.0"}}}})", false},
        {R"({"packages": {}})", false},
    };
    for (auto const& [lock, kept] : cases) {
        SCOPED_TRACE(lock);
        Profile setup;
        setup.ship_goal_plugin();
        // The profile has neither a package.json nor a dependency tree here, so the full update
        // runs and the content of the lock alone decides whether it stays.
        write_text(setup.profile / "package-lock.json", lock);
        std::optional<fs::path> deployed;
        EXPECT_EQ(setup.deploy(deployed), "");
        EXPECT_EQ(read_text(setup.profile / "package-lock.json"), kept ? lock : shipped_lock);
    }
}

TEST(PluginDeployment, a_profile_package_that_does_not_parse_is_left_unchanged) {
    Profile setup;
    setup.ship_goal_plugin();
    write_text(setup.profile / "package.json", "{\"main\": \"index.js\",");
    std::optional<fs::path> deployed;
    // The parser's own detail stands between the parentheses, so only the start and the end of the
    // message are compared.
    std::string const printed = setup.deploy(deployed);
    EXPECT_THAT(printed,
                ::testing::StartsWith("failed to deploy goal plugin dependencies: " +
                                      (setup.profile / "package.json").string() + " is not readable JSON ("));
    EXPECT_THAT(printed, ::testing::EndsWith(") \u2014 left as it is\n"));
    EXPECT_EQ(deployed, std::nullopt);
    EXPECT_EQ(read_text(setup.profile / "package.json"), "{\"main\": \"index.js\",");
    // The package is edited before the tree is copied, so a failure there leaves no node_modules
    // behind.
    EXPECT_FALSE(fs::exists(setup.profile / "node_modules"));
}

TEST(PluginDeployment, single_file_plugins_are_copied_over_earlier_copies) {
    Profile setup;
    write_text(setup.dir / "resources/history-plugin/history-guard.ts", "new guard");
    write_text(setup.dir / "resources/browser-plugin/browser-guard.ts", "browser guard");
    // Being longer, the old text would show through at the end if the copy wrote over its start
    // without cutting off the rest.
    write_text(setup.profile / "history-guard.ts", "old guard, longer than the new one");

    CaptureStderr();
    EXPECT_EQ(deploy_plugin_file(*setup.env, "history-plugin", "history-guard.ts"),
              setup.profile / "history-guard.ts");
    EXPECT_EQ(deploy_browser_guard(*setup.env), setup.profile / "browser-guard.ts");
    // Neither batch-plugin nor goal-plugin exists among the resources in this test. A plugin that
    // is not shipped at all is no failure, unlike a shipped goal plugin that lacks one of its
    // pieces.
    EXPECT_EQ(deploy_plugin_file(*setup.env, "batch-plugin", "llm-batch.ts"), std::nullopt);
    EXPECT_EQ(deploy_goal_plugin(*setup.env), std::nullopt);
    EXPECT_EQ(GetCapturedStderr(), "") << "plugins that are not shipped are skipped quietly";
    EXPECT_EQ(read_text(setup.profile / "history-guard.ts"), "new guard");
    EXPECT_EQ(read_text(setup.profile / "browser-guard.ts"), "browser guard");
}

TEST(PluginDeployment, a_failed_copy_is_reported_with_the_plugins_own_text) {
    Profile setup;
    write_text(setup.dir / "resources/history-plugin/history-guard.ts", "guard");
    write_text(setup.dir / "resources/browser-plugin/browser-guard.ts", "browser guard");
    // The dependencies have to deploy well here, so that the goal plugin fails only at its last
    // copy and prints its own text instead of the one about dependencies.
    setup.ship_goal_plugin();
    // A folder in the way makes each copy fail.
    for (char const* name : {"history-guard.ts", "browser-guard.ts", "goal-plugin.server.js"})
        fs::create_directories(setup.profile / name);

    CaptureStderr();
    EXPECT_EQ(deploy_plugin_file(*setup.env, "history-plugin", "history-guard.ts"), std::nullopt);
    EXPECT_EQ(deploy_browser_guard(*setup.env), std::nullopt);
    EXPECT_EQ(deploy_goal_plugin(*setup.env), std::nullopt);
    std::string const printed = GetCapturedStderr();
    EXPECT_THAT(printed, HasSubstr("failed to deploy history-guard.ts: "));
    // The leading line feed ties this message to the start of a line. Together with the count of
    // three below, it shows that each failure printed exactly one line.
    EXPECT_THAT(printed, HasSubstr("\nfailed to deploy browser guard plugin: "));
    EXPECT_THAT(printed, HasSubstr("\nfailed to deploy goal plugin: "));
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 3) << printed;
}

} // namespace
} // namespace tamsu
