/*
 * Checks start-up: what setup_app registers, which leftover files it deletes, and how it fails
 * when a system folder cannot be resolved. These tests build an Application with make_app, point
 * it at a temporary directory through folders_in, and then call setup_app. Files that the clean-up
 * should find must be written before that call, because the deletion happens inside it. The other
 * tests cover parsing the compiled-in configuration, building the context on its own thread, and
 * the order in which shell plugins run and stop.
 */
#include "app/app_context.h"
#include "app/setup.h"
#include "app/shell_plugins.h"
#include "core/gateway/gateway_state.h"
#include "core/web_assets/embedded_assets.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

// The component states are registered before the registry moves into the Application, which owns
// both it and the context from then on. A context error is reported with EXPECT because gtest's
// ASSERT macros work only in functions that return void.
Application make_app() {
    auto context = generated_context(embedded_frontend_assets());
    EXPECT_TRUE(context) << context.error().text();
    auto states = std::make_unique<StateRegistry>();
    register_component_states(*states);
    return Application(std::move(*context), std::move(states));
}

// Replaces the platform's folder lookups with callables rooted in one test directory. The paths
// are captured by value, so the result does not depend on the arguments staying alive. The
// callables compute paths and create nothing; an empty documents value stands for a system without
// such a folder.
SystemFolders folders_in(std::filesystem::path const& root, std::optional<std::filesystem::path> documents) {
    return {
        [root](std::string_view identifier) -> Result<std::filesystem::path> {
            return root / "data" / identifier;
        },
        [root]() -> Result<std::filesystem::path> { return root / "bin"; },
        [documents] { return documents; },
    };
}

TEST(SetupHook, registers_the_environment_and_the_gateway_state) {
    testing::TempDir dir;
    Application app = make_app();
    ASSERT_TRUE(setup_app(app, folders_in(dir.path(), dir / "Documents")));

    EnvState const env = env_state(app);
    // The lookup gets the application identifier and appends it below data, so the identifier
    // org.tamsu.rudariv gives data/org.tamsu.rudariv.
    EXPECT_EQ(env->app_data_dir, dir / "data/org.tamsu.rudariv");
    EXPECT_EQ(env->resource_dir, dir / "bin");
    EXPECT_EQ(env->documents_dir, dir / "Documents");
    EXPECT_EQ(env->version, "0.6.8");
    EXPECT_EQ(env_state(app), env) << "every holder shares the one record";
    // Equality with owner_all means mode 0700 exactly: one extra bit for the group or for others
    // would fail the check. The test does not create this folder itself, so setup_app has to
    // create it.
    EXPECT_EQ(std::filesystem::status(dir / "data/org.tamsu.rudariv/runtime").permissions(),
              std::filesystem::perms::owner_all)
        << "the runtime folder keeps credentials private";

    auto const gateway = app.states().get<GatewayState>();
    // This path names no HTML file, yet the lookup must answer it with the page that holds the
    // root element.
    auto const page = gateway->asset_lookup("/live/ses_1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->content_type, "text/html");
    EXPECT_NE(page->bytes.find("<div id=\"root\">"), std::string::npos);
    EXPECT_TRUE(page->content_security_policy) << "the web client's page is served with its policy";
    gateway->sessions_changed(); // no window: goes nowhere, and must not fail
}

TEST(SetupHook, removes_only_the_temporary_files_that_killed_writes_left_in_the_runtime_folder) {
    testing::TempDir dir;
    auto const runtime = dir / "data/org.tamsu.rudariv/runtime";
    // The form that is cleared: a dot, the name of the target file, a dot, sixteen lowercase
    // hexadecimal digits, and .tmp.
    std::vector<std::string> const left_over = {".proxy.txt.0123456789abcdef.tmp",
                                                ".active-workspace.txt.fedcba9876543210.tmp"};
    // The first name is an ordinary file. Each other one breaks a single part of the form:
    // uppercase digits, no digits, no leading dot, and an empty target name between the two dots.
    std::vector<std::string> const kept = {"proxy.txt", ".proxy.txt.0123456789ABCDEF.tmp", ".proxy.txt.tmp",
                                           "notes.0123456789abcdef.tmp", "..0123456789abcdef.tmp"};
    for (auto const& name : left_over)
        testing::write_text(runtime / name, "partial");
    for (auto const& name : kept)
        testing::write_text(runtime / name, "mine");
    // This name has the right form but lies a level deeper, so it shows that clearing the runtime
    // folder does not descend. xdg-config itself is not cleared either, unlike xdg-config/opencode
    // in the next test.
    testing::write_text(runtime / "xdg-config/.opencode.json.0123456789abcdef.tmp", "not this folder");

    Application app = make_app();
    ASSERT_TRUE(setup_app(app, folders_in(dir.path(), dir / "Documents")));
    for (auto const& name : left_over)
        EXPECT_FALSE(std::filesystem::exists(runtime / name)) << name;
    // The content is compared, not just the existence, so a file that was emptied or rewritten
    // would also fail.
    for (auto const& name : kept)
        EXPECT_EQ(testing::read_text(runtime / name), "mine") << name;
    EXPECT_TRUE(std::filesystem::exists(runtime / "xdg-config/.opencode.json.0123456789abcdef.tmp"));
}

// Every folder our writes replace files in is cleared of what a kill left there, in both forms
// of temporary name; subfolders and names of other forms stay.
TEST(SetupHook, removes_the_temporary_files_left_by_killed_writes_wherever_we_write) {
    testing::TempDir dir;
    auto const data = dir / "data/org.tamsu.rudariv";
    auto const base = dir / "Documents/Tamsu";
    auto const workspace = dir / "work";
    std::filesystem::create_directories(workspace);
    // The active workspace lies outside both the data and the documents folder. It is found only
    // through this file, which therefore has to be in place before setup_app runs.
    testing::write_text(data / "runtime/active-workspace.txt", workspace.string());
    // Clearing does not descend into subfolders, so nested places such as the workspace and its
    // .veyra folder must each be visited on their own.
    std::filesystem::path const folders[] = {data / "runtime", data / "runtime/xdg-config/opencode",
                                             base / ".veyra", workspace, workspace / ".veyra"};
    // The two forms are a dot with the target's name and the digits, and the fixed prefix .tamsu-
    // with the digits.
    std::vector<std::string> const left_over = {".MEMORY.md.0123456789abcdef.tmp",
                                                ".tamsu-0123456789abcdef.tmp"};
    // Near misses of the second form: fifteen digits instead of sixteen, uppercase digits, and no
    // leading dot. The last name fits neither form.
    std::vector<std::string> const kept = {".tamsu-0123456789abcde.tmp", ".tamsu-0123456789ABCDEF.tmp",
                                           "tamsu-0123456789abcdef.tmp", "notes.tmp"};
    for (auto const& folder : folders) {
        for (auto const& name : left_over)
            testing::write_text(folder / name, "partial");
        for (auto const& name : kept)
            testing::write_text(folder / name, "mine");
    }
    testing::write_text(workspace / "sub/.tamsu-0123456789abcdef.tmp", "not this folder");

    Application app = make_app();
    ASSERT_TRUE(setup_app(app, folders_in(dir.path(), dir / "Documents")));
    for (auto const& folder : folders) {
        for (auto const& name : left_over)
            EXPECT_FALSE(std::filesystem::exists(folder / name)) << folder / name;
        for (auto const& name : kept)
            EXPECT_EQ(testing::read_text(folder / name), "mine") << folder / name;
    }
    EXPECT_TRUE(std::filesystem::exists(workspace / "sub/.tamsu-0123456789abcdef.tmp"));
}

TEST(SetupHook, no_documents_folder_is_not_an_error) {
    testing::TempDir dir;
    Application app = make_app();
    // A missing documents folder is a valid state: set-up succeeds and the record carries the
    // empty value on to its readers.
    ASSERT_TRUE(setup_app(app, folders_in(dir.path(), std::nullopt)));
    EXPECT_EQ(env_state(app)->documents_dir, std::nullopt);
}

TEST(SetupHook, unresolvable_folders_stop_it_before_anything_is_registered) {
    testing::TempDir dir;
    // Each of the two folder sets breaks one lookup and leaves the rest working, so a failure can
    // be traced to that lookup.
    SystemFolders no_app_data = folders_in(dir.path(), std::nullopt);
    bool resource_asked = false;
    no_app_data.app_data = [](std::string_view) -> Result<std::filesystem::path> { return Error("no home"); };
    no_app_data.resource = [&]() -> Result<std::filesystem::path> {
        resource_asked = true;
        return dir / "bin";
    };
    SystemFolders no_resource = folders_in(dir.path(), std::nullopt);
    no_resource.resource = []() -> Result<std::filesystem::path> { return Error("no /proc"); };

    // A fresh Application for each pass keeps states registered in one pass from showing up in the
    // next.
    for (SystemFolders const* folders : {&no_app_data, &no_resource}) {
        Application app = make_app();
        auto set_up = setup_app(app, *folders);
        ASSERT_FALSE(set_up);
        // The inner reasons, "no home" and "no /proc", do not reach the caller; both failures give
        // the same text.
        EXPECT_EQ(set_up.error().text(), "unknown path");
        EXPECT_FALSE(app.states().has<AppEnv>());
        EXPECT_FALSE(app.states().has<GatewayState>());
    }
    // Only the first folder set records the call, and its app data lookup fails. If the resource
    // folder were resolved first, the flag would be set.
    EXPECT_FALSE(resource_asked) << "the app data folder is resolved first";
}

// Pins the values that are compiled in. A new version number must be changed here and in the
// registration test above, which expects the same one.
TEST(AppConfig, compiled_in_configuration_has_the_main_window_and_identity) {
    auto config = parse_app_config(embedded_app_config_json());
    ASSERT_TRUE(config) << config.error().text();
    EXPECT_EQ(config->product_name, "Tamsu Rudariv");
    EXPECT_EQ(config->version, "0.6.8");
    auto const& window = config->main_window;
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.path, "/index.html");
    EXPECT_EQ(window.title, "Tamsu");
    EXPECT_EQ(std::make_pair(window.width, window.height), std::make_pair(1440, 900));
    EXPECT_EQ(std::make_pair(window.min_width, window.min_height), std::make_pair(1000, 640));
    EXPECT_EQ(config->sidecars, (std::vector<std::string>{"binaries/opencode", "binaries/uv",
                                                          "binaries/agent-browser", "binaries/vyd"}));
    // The updater section stays plain JSON, so its fields are read by key. For the key only the
    // length is checked.
    EXPECT_EQ(config->updater.at("pubkey").get<std::string>().size(), 152u);
    EXPECT_EQ(config->updater.at("windows").at("installMode"), "passive");
    // No update server exists yet: a made-up one would greet every user with a failed check.
    EXPECT_EQ(config->updater.at("endpoints"), Json::array());
}

// The first text is valid JSON that lacks the other fields, and the second is not JSON at all.
// Both must come back as an error result.
TEST(AppConfig, a_broken_configuration_is_refused) {
    EXPECT_FALSE(parse_app_config(R"({"productName": "x"})"));
    EXPECT_FALSE(parse_app_config("{"));
}

TEST(AppContext, is_built_on_its_own_large_stack_thread) {
    auto context = create_context_on_large_stack(embedded_frontend_assets());
    ASSERT_TRUE(context) << context.error().text();
    EXPECT_EQ(context->config.identifier, "org.tamsu.rudariv");
    // Addresses are compared: the context points at the embedded assets and holds no copy, so the
    // assets have to outlive it.
    EXPECT_EQ(context->assets, &embedded_frontend_assets());
}

TEST(ShellPlugins, are_set_up_in_order_and_stop_at_the_first_failure) {
    std::vector<std::string_view> names;
    for (auto const& plugin : desktop_plugins())
        names.push_back(plugin.name);
    // The order matters because a plugin can end the start for those after it. With
    // single-instance first, a start that is handed over sets up none of the others.
    EXPECT_EQ(names, (std::vector<std::string_view>{"single-instance", "shell", "dialog", "clipboard-manager",
                                                    "notification", "updater", "process"}));

    Application app = make_app();
    std::vector<std::string_view> ran;
    // Builds a plugin that notes its name before it returns the given outcome, so a failing plugin
    // also appears in the list. The list is captured by reference and must outlive the plugins.
    auto plugin = [&ran](std::string_view name, Result<StartDecision> outcome) {
        return ShellPlugin{name, [&ran, name, outcome](Application&) {
                               ran.push_back(name);
                               return outcome;
                           }};
    };
    auto const failed =
        initialize_plugins({plugin("first", StartDecision::Continue), plugin("broken", Error("no bus")),
                            plugin("never", StartDecision::Continue)},
                           app);
    ASSERT_FALSE(failed);
    // The error is prefixed with the plugin's name: "broken" and "no bus" give "broken: no bus".
    EXPECT_EQ(failed.error().text(), "broken: no bus");
    EXPECT_EQ(ran, (std::vector<std::string_view>{"first", "broken"}));

    ran.clear();
    // HandedOver is a success value, not an error, yet it stops the sequence just as a failure
    // does.
    auto const handed_over = initialize_plugins(
        {plugin("single-instance", StartDecision::HandedOver), plugin("never", StartDecision::Continue)},
        app);
    EXPECT_EQ(handed_over.value(), StartDecision::HandedOver);
    EXPECT_EQ(ran, (std::vector<std::string_view>{"single-instance"}));
}

} // namespace
} // namespace tamsu
