/*
 * Tests the answers that the computer-use, browser and science commands give on Linux. Some checks
 * go through CommandHarness by command name; others call the functions directly with an
 * environment built over a temporary folder, so that the files on disk decide the result. Package
 * installation runs a fake uv whose log shows which environments and installs were asked for, and
 * in what order.
 */
#include "app/computer_use.h"
#include "app/science_mcp.h"
#include "tests/support/command_harness.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::TempDir;

TEST(ComputerUse, is_available_only_with_the_provider_script_and_never_supported_here) {
    struct Case {
        char const* name;
        std::vector<char const*> files; // under the resources; "dir:" makes a folder
        bool available;
    };
    std::vector<Case> const cases{
        {"no provider", {}, false},
        {"a provider folder without its script", {"dir:computer-use"}, false},
        {"a script that is a folder", {"dir:computer-use/runtime.ps1"}, false},
        {"a provider that is a file", {"computer-use"}, false},
        {"the provider with its script", {"computer-use/runtime.ps1"}, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so a script written for one cannot make the next one
        // available.
        TempDir root;
        for (std::string_view file : c.files) {
            if (file.starts_with("dir:"))
                std::filesystem::create_directories(root / "resources" / file.substr(4));
            else
                testing::write_text(root / "resources" / file, "");
        }
        // A case without files has made no resources folder yet; where the loop made one, this
        // call changes nothing.
        std::filesystem::create_directories(root / "resources");
        auto const env = new_app_env(root / "data", root / "resources", std::nullopt, "1.0.0");
        // Spliced into the expected JSON as it stands, so the sentence carries its own quotes
        // while null stays bare.
        std::string const reason =
            c.available ? "null" : R"("this build does not carry the computer-use provider")";
        EXPECT_EQ(to_compact_json(computer_use_status_of(*env)),
                  std::string(R"({"available":)") + (c.available ? "true" : "false") +
                      R"(,"platform":"linux","helperAppPath":null,"accessibility":"unsupported",)"
                      R"("screenshots":"unsupported","reason":)" +
                      reason + "}");
    }
}

TEST(BrowserCommands, answer_what_this_platform_has) {
    testing::CommandHarness harness;
    for (char const* permission : {"", "accessibility", "screen-recording"}) {
        auto const refused = harness.call("open_computer_use_permissions", {{"permission", permission}});
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text(), "computer use needs no permission setup on this platform");
    }
    // What the desktop of the test machine has set is not known: an answer or none, never an error.
    auto const user_browser = harness.call("detect_user_browser");
    ASSERT_TRUE(user_browser);
    EXPECT_TRUE(user_browser->is_null() || user_browser->contains("appPath"));
    // The fallback tells a failed call from an answer of null: an error would yield the string and
    // fail the comparison.
    EXPECT_EQ(harness.call("science_mcp_python").value_or("unanswered"), Json(nullptr));
    auto const proxy = harness.call("browser_mcp_bin");
    ASSERT_TRUE(proxy);
    // /proc/self/exe resolves to this test program, so the command must name the running
    // executable itself as the proxy.
    EXPECT_EQ(proxy->get<std::string>(), std::filesystem::canonical("/proc/self/exe").string());
    auto const status = harness.call("computer_use_status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->at("platform"), "linux");
}

TEST(ScienceMcp, accepts_only_a_plain_name_with_an_optional_exact_version) {
    struct Case {
        char const* spec;
        bool valid;
    };
    // A version needs at least two equals signs: numpy=1 is refused, while numpy== passes with
    // nothing after it. A leading dash is refused because an installer would read such a name as
    // an option.
    std::vector<Case> const cases{
        {"numpy", true},
        {"numpy==1.26.4", true},
        {"numpy===1", true},
        {"numpy==", true},
        {"scikit_learn.x-y", true},
        {"numpy>=1.26", false},
        {"-r", false},
        {"==1.0", false},
        {"numpy=1", false},
        {"numpy[extra]", false},
        {"numpy 1", false},
        {"nümpy", false},
        {"", false},
        {"../x", false},
        {"https://x/y", false},
        {"numpy==1.0 ; x", false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.spec);
        EXPECT_EQ(is_valid_package_spec(c.spec), c.valid);
    }
}

TEST(ScienceMcp, makes_its_environment_once_and_installs_each_package_into_it) {
    TempDir root;
    auto const env = new_app_env(root / "data", root / "resources", std::nullopt, "1.0.0");
    UvRun uv;
    uv.program = std::filesystem::path(TAMSU_FAKES_DIR) / "uv";
    uv.task = "science";
    uv.environment = {{"TAMSU_FAKE_UV_LOG", (root / "uv.txt").string()}};
    std::vector<std::string> tasks;
    // Holds the vector by reference, so tasks must outlive the setup calls that report progress.
    ProgressSink const progress = [&](SetupProgress const& line) { tasks.push_back(line.task); };

    auto const refused = setup_science_mcp_env(*env, "numpy>=1", uv, progress);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "invalid package name");
    // The name is checked before anything is made: after a refusal not even the data folder
    // exists, and building the environment object has not made it either.
    EXPECT_FALSE(std::filesystem::exists(root / "data"));
    EXPECT_EQ(find_science_mcp_python(*env), std::nullopt);

    auto const folder = root / "data/runtime/science-mcp-env";
    auto const first = setup_science_mcp_env(*env, "numpy==1.26.4", uv, progress);
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_EQ(*first, folder / "bin/python");
    EXPECT_EQ(find_science_mcp_python(*env), *first);
    EXPECT_FALSE(tasks.empty());
    for (auto const& task : tasks)
        EXPECT_EQ(task, "science");

    auto const second = setup_science_mcp_env(*env, "pandas", uv, progress);
    ASSERT_TRUE(second);
    std::string const python = (folder / "bin/python").string();
    // The whole log is compared: one venv line although two setups succeeded, then one install for
    // each accepted package, and no line from the refused name.
    EXPECT_EQ(testing::read_text(root / "uv.txt"),
              "venv " + folder.string() +
                  " --python 3.12 --allow-existing [index=unset python-mirror=unset]\n" +
                  "pip install --python " + python + " numpy==1.26.4 [index=unset python-mirror=unset]\n" +
                  "pip install --python " + python + " pandas [index=unset python-mirror=unset]\n");
}

} // namespace
} // namespace tamsu
