/*
 * Exercises what an agent launch leaves on disk and in the shared runtime record, with the process
 * start itself bound to fail. The AgentLaunch tests mostly call launch_agent_runtime and then read
 * the profile folders and opencode.json; an error equal to no_server tells that the earlier steps
 * were passed, and another error tells where the launch stopped. The AgentLifecycle tests go
 * through start_agent_runtime or relaunch_runtime_if_running and look at generation, port and
 * start time, which are read under the record's lock.
 */
#include "core/account/tamsu_device.h"
#include "core/agent_files/agent_settings.h"
#include "core/config/agent_config_file.h"
#include "core/runtime/agent_launch.h"
#include "core/runtime/agent_runtime.h"
#include "core/runtime/runtime_lifecycle.h"
#include "core/support/json.h"
#include "tests/fakes/local_http_server.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace tamsu {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;
using testing::EnvOverride;
using ::testing::HasSubstr;
using testing::LocalHttpServer;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// This test program has no agent server beside it, so every launch here runs all its preparation
// and then fails at the process start.
constexpr std::string_view no_server = "bundled OpenCode binary not found next to the executable";

struct LaunchFixture {
    // Must stay declared before env, whose initializer builds its paths from it; members are
    // initialized in order of declaration.
    TempDir dir;
    EnvState env = new_app_env(dir / "app", dir / "resources", dir / "Documents", "0.6.8");
    std::filesystem::path config_folder() const { return dir / "app/runtime/xdg-config/opencode"; }
};

TEST(AgentLaunch, router_names_come_from_the_two_variables) {
    struct Case {
        std::optional<std::string> router;
        std::optional<std::string> literature;
        std::vector<std::string> names;
    };
    // An unset variable means "*", as does one that is not valid UTF-8, while an empty one names
    // nothing. In " a , b,, off ,a" the names are trimmed, the blank and "off" entries dropped and
    // the repeated a kept. The second variable adds paper-search only for exactly "1", not for
    // "true" or " 1".
    std::vector<Case> const cases = {
        {std::nullopt, std::nullopt, {"*"}},
        {" a , b,, off ,a", std::nullopt, {"a", "b", "a"}},
        {"off", "1", {"paper-search"}},
        {"off", "true", {}},
        {"off", " 1", {}},
        {"", std::nullopt, {}},
        {"\xff", std::nullopt, {"*"}},
    };
    for (Case const& c : cases) {
        // Both variables are set or cleared in each round, so values from the surrounding
        // environment cannot decide a case.
        EnvOverride const router("VYD_MCP_ROUTER", c.router);
        EnvOverride const literature("VYD_LITERATURE_ROUTER", c.literature);
        EXPECT_EQ(mcp_router_names(), c.names) << c.router.value_or("(unset)");
    }
}

TEST(AgentLaunch, prepares_the_private_profile_and_every_managed_setting_before_the_start) {
    LaunchFixture fixture;
    // The resources hold just this one skill and one plugin, so what shows up in the profile can
    // be traced to them.
    write_text(fixture.dir / "resources/skills-core/probe/SKILL.md", "---\nname: probe\n---\n");
    write_text(fixture.dir / "resources/history-plugin/history-guard.ts", "export default {}\n");

    auto const launched =
        launch_agent_runtime(fixture.env, 4096, 1, std::nullopt, LaunchProxy{}, ProjectConfig::Read);
    ASSERT_FALSE(launched);
    EXPECT_EQ(launched.error().text(), no_server);

    struct stat runtime_status {};
    ASSERT_EQ(::stat((fixture.dir / "app/runtime").c_str(), &runtime_status), 0);
    // The mask removes the file type bits that st_mode also carries.
    EXPECT_EQ(runtime_status.st_mode & 0777, 0700u) << "the profile holds credentials";
    for (char const* home : {"xdg-config", "xdg-data", "xdg-cache", "xdg-state"})
        EXPECT_TRUE(std::filesystem::is_directory(fixture.dir / "app/runtime" / home)) << home;
    EXPECT_TRUE(std::filesystem::exists(fixture.config_folder() / "skills/probe/SKILL.md"));
    EXPECT_TRUE(std::filesystem::exists(fixture.config_folder() / "RESEARCH_PROMPT.md"));
    EXPECT_TRUE(std::filesystem::exists(fixture.config_folder() / "APP_INSTRUCTIONS.md"));

    Json const config = MUST(parse_agent_config(read_text(fixture.config_folder() / "opencode.json")));
    EXPECT_EQ(config["compaction"], Json::parse(R"({"auto": true})"));
    EXPECT_TRUE(config["permission"].contains("bash"));
    std::string const folder = fixture.config_folder().string();
    EXPECT_EQ(config["plugin"], Json::array({folder + "/history-guard.ts"})) << "only what was deployed";
    // The list is compared in order: memory first, then the project's AGENTS.md, then the app's
    // own instructions.
    EXPECT_EQ(config["instructions"],
              Json::array({folder + "/MEMORY.md", "AGENTS.md", folder + "/APP_INSTRUCTIONS.md"}));
    EXPECT_TRUE(config["agent"]["build"].contains("prompt"));
    // No device was saved in this fixture, which is what makes it signed out.
    EXPECT_FALSE(config.contains("provider")) << "signed out, so no hosted provider";
    EXPECT_FALSE(config.contains("enabled_providers")) << "nor a limit on the user's own providers";
}

TEST(AgentLaunch, the_configuration_holding_keys_is_readable_by_its_owner_alone) {
    auto const mode_of = [](std::filesystem::path const& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 0777;
    };
    LaunchFixture fixture;
    std::filesystem::path const config = fixture.config_folder() / "opencode.json";
    write_text(config, R"({"provider": {"openai": {"options": {"apiKey": "sk-secret"}}}})");
    // Set explicitly because the mode of a new file depends on the umask; without a wide mode to
    // begin with, the check below could pass with nothing tightened.
    ASSERT_EQ(::chmod(config.c_str(), 0644), 0);

    ASSERT_FALSE(
        launch_agent_runtime(fixture.env, 4096, 1, std::nullopt, LaunchProxy{}, ProjectConfig::Read));
    EXPECT_EQ(mode_of(config), 0600u) << "written at launch";

    // Widened again so that the second check cannot pass on the mode left by the launch.
    ASSERT_EQ(::chmod(config.c_str(), 0644), 0);
    ASSERT_TRUE(configure_provider(fixture.env, "anthropic", "sk-other", "anthropic/claude", std::nullopt));
    EXPECT_EQ(mode_of(config), 0600u) << "written by a setting";
}

TEST(AgentLaunch, a_commented_configuration_with_instructions_keeps_memory_switched_off) {
    LaunchFixture fixture;
    (void)launch_agent_runtime(fixture.env, 4096, 1, std::nullopt, LaunchProxy{}, ProjectConfig::Read);
    std::filesystem::path const file = fixture.config_folder() / "opencode.json";
    Json config = MUST(parse_agent_config(read_text(file)));
    std::string const folder = fixture.config_folder().string();
    // Leaves out MEMORY.md, which the first launch listed. An instructions list without it is how
    // the switched-off state is recorded, and the second launch must not add it back.
    Json const without_memory = Json::array({"notes.md", folder + "/APP_INSTRUCTIONS.md"});
    config["instructions"] = without_memory;
    // Everything the earlier rows manage is already as they want it, so the comment is still
    // there when the memory row reads the file.
    std::string const commented = "// mine\n" + config_to_text(config);
    write_text(file, commented);

    (void)launch_agent_runtime(fixture.env, 4096, 2, std::nullopt, LaunchProxy{}, ProjectConfig::Read);

    // Comparing the raw text notices even a rewrite with equal settings, since the comment line is
    // not part of the parsed values.
    EXPECT_EQ(read_text(file), commented) << "no row rewrote the file";
    EXPECT_EQ(MUST(parse_agent_config(read_text(file)))["instructions"], without_memory);
}

TEST(AgentLaunch, a_users_plugin_whose_name_ends_like_a_shipped_one_is_kept) {
    LaunchFixture fixture;
    write_text(fixture.dir / "resources/data-reads-plugin/data-reads.ts", "export default {}\n");
    // The path ends in "data-reads.ts", the name of the shipped plugin, so a comparison by bare
    // suffix would take the user's file for an old copy and drop it.
    write_text(fixture.config_folder() / "opencode.json", R"({"plugin": ["/home/me/my-data-reads.ts"]})");

    (void)launch_agent_runtime(fixture.env, 4096, 1, std::nullopt, LaunchProxy{}, ProjectConfig::Read);

    Json const config = MUST(parse_agent_config(read_text(fixture.config_folder() / "opencode.json")));
    // The user's entry keeps its place and the deployed plugin is added after it.
    EXPECT_EQ(config["plugin"], Json::array({"/home/me/my-data-reads.ts",
                                             fixture.config_folder().string() + "/data-reads.ts"}));
}

// What the server would not start on is set aside whole, never lost, and the launch goes on.
TEST(AgentLaunch, an_unreadable_configuration_or_one_that_is_not_text_is_set_aside_and_rebuilt) {
    // The first text breaks off after a key; the second has complete braces but contains the byte
    // 0xff, which cannot occur in UTF-8.
    for (std::string const bytes : {"{ \"model\": ", "{\"model\": \"\xff\"}"}) {
        SCOPED_TRACE(bytes);
        LaunchFixture fixture;
        write_text(fixture.config_folder() / "opencode.json", bytes);

        auto const launched =
            launch_agent_runtime(fixture.env, 4096, 1, std::nullopt, LaunchProxy{}, ProjectConfig::Read);

        ASSERT_FALSE(launched);
        EXPECT_EQ(launched.error().text(), no_server) << "the launch stopped before the server";
        // The name given to the set-aside file has a varying ending, so it is searched by prefix.
        // The matcher below asks for exactly one such file, with the original bytes.
        std::vector<std::string> names;
        for (auto const& entry : std::filesystem::directory_iterator(fixture.config_folder()))
            if (entry.path().filename().string().starts_with("opencode.json.broken-"))
                names.push_back(read_text(entry.path()));
        EXPECT_THAT(names, ElementsAre(bytes));
        EXPECT_TRUE(parse_agent_config(read_text(fixture.config_folder() / "opencode.json")));
    }
}

TEST(AgentLaunch, a_profile_folder_that_cannot_be_made_ends_the_launch) {
    LaunchFixture fixture;
    // A regular file where a folder is needed makes the creation fail, whichever user runs the
    // test.
    write_text(fixture.dir / "app/runtime/xdg-data", "a file in the way");

    auto const launched =
        launch_agent_runtime(fixture.env, 4096, 1, std::nullopt, LaunchProxy{}, ProjectConfig::Read);

    ASSERT_FALSE(launched);
    // Only the form of a system error is checked, as the wording and number belong to the
    // platform.
    EXPECT_THAT(launched.error().text(), HasSubstr("(os error "));
    EXPECT_FALSE(std::filesystem::exists(fixture.config_folder() / "opencode.json"))
        << "nothing after the failing step is done";
}

TEST(AgentLaunch, a_workspace_that_cannot_be_resolved_ends_the_launch_first) {
    TempDir dir;
    // Without a documents folder here, and with HOME and USERPROFILE both unset, there is nothing
    // left to derive the workspace from.
    auto const env = new_app_env(dir / "app", dir / "resources", std::nullopt, "0.6.8");
    EnvOverride const home("HOME", std::nullopt);
    EnvOverride const profile("USERPROFILE", std::nullopt);

    auto const launched =
        launch_agent_runtime(env, 4096, 1, std::nullopt, LaunchProxy{}, ProjectConfig::Read);

    ASSERT_FALSE(launched);
    EXPECT_EQ(launched.error().text(), "could not resolve a documents directory");
    // The workspace is settled before the profile, so a failure there leaves no folders behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "app/runtime/xdg-config"));
}

TEST(AgentLifecycle, a_failed_start_keeps_its_port_and_counts_its_generation) {
    LaunchFixture fixture;
    auto const first = start_agent_runtime(fixture.env);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().text(), no_server);

    std::optional<std::uint16_t> port;
    {
        // The lock is held in a block of its own and released before the second start, which has
        // to update the same record and would otherwise wait on this thread.
        auto record = fixture.env->agent_runtime.record.lock_or_abort();
        EXPECT_EQ(record->generation, 1u);
        EXPECT_GT(record->started_at.value_or(0), 0u);
        EXPECT_FALSE(record->child);
        EXPECT_FALSE(record->base_url);
        port = record->cached_port;
    }
    // The port is chosen and remembered before the process start, so it survives the failure and
    // the next start can use it again.
    ASSERT_TRUE(port);

    (void)start_agent_runtime(fixture.env);
    auto record = fixture.env->agent_runtime.record.lock_or_abort();
    EXPECT_EQ(record->generation, 2u);
    EXPECT_EQ(record->cached_port, port);
}

TEST(AgentLifecycle, the_hosted_model_list_is_fetched_without_holding_the_runtime) {
    LaunchFixture fixture;
    // The two second delay keeps the request open long enough to read the runtime in the middle of
    // it.
    LocalHttpServer service({200, R"({"data": [{"tamsu": {"upstream": "m"}}]})", 2s});
    EnvOverride const base_url("TAMSU_BASE_URL", service.base_url());
    // The start asks the hosted service for models only with a saved device, so without this line
    // the wait below would run out.
    ASSERT_TRUE(save_tamsu_device(*fixture.env, Device{"token", "", ""}));

    // Written by the starting thread and read by the test thread, hence atomic.
    std::atomic<bool> start_returned = false;
    std::thread start([&] {
        (void)start_agent_runtime(fixture.env);
        start_returned = true;
    });
    // A generous limit for slow machines; the loop polls every 10 ms and ends as soon as the
    // request arrives.
    auto const asked_by = std::chrono::steady_clock::now() + 60s;
    while (service.requests().empty() && std::chrono::steady_clock::now() < asked_by)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(service.requests().size(), 1u) << "the start asked for the list";

    // The service is still answering: a reader of the runtime gets through at once.
    auto const asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(runtime_started_at_ms(*fixture.env));
    // Well under the two second delay: if the start held the record during the fetch, this read
    // would have to wait for most of it.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
    // Shows that the read really fell within the fetch and not after it.
    EXPECT_FALSE(start_returned);
    // The thread refers to the fixture and the flag, so it has to end before they are destroyed.
    start.join();
}

TEST(AgentLifecycle, relaunching_a_stopped_runtime_launches_nothing) {
    LaunchFixture fixture;
    auto const relaunched = relaunch_runtime_if_running(fixture.env);
    // The outer result says that nothing went wrong, the inner false that nothing was running to
    // relaunch.
    ASSERT_TRUE(relaunched);
    EXPECT_FALSE(*relaunched);
    auto record = fixture.env->agent_runtime.record.lock_or_abort();
    // The record is as it was at the beginning: a relaunch that does nothing uses up no generation
    // and reserves no port.
    EXPECT_EQ(record->generation, 0u);
    EXPECT_FALSE(record->cached_port);
    EXPECT_FALSE(record->started_at);
    EXPECT_FALSE(std::filesystem::exists(fixture.dir / "app/runtime")) << "no profile was prepared";
}

} // namespace
} // namespace tamsu
