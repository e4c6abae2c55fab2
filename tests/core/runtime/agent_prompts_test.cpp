/*
 * Pins how the agent's instruction text reacts to a managed Python environment in the runtime
 * folder, and where that text belongs in the app's data folder. The environment is looked up on
 * disk at each call, so a test may change its temporary folder between two calls and compare the
 * answers. The last test compares a path only and needs no such folder.
 */
#include "core/runtime/agent_prompts.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

TEST(AgentPrompts, the_managed_environment_counts_only_with_its_interpreter) {
    TempDir runtime;
    EXPECT_EQ(jupyter_env_python(runtime.path()), std::nullopt);
    // The path python itself becomes a folder here, so a check for mere existence would wrongly
    // accept it.
    fs::create_directories(runtime / "jupyter-env/bin/python");
    EXPECT_EQ(jupyter_env_python(runtime.path()), std::nullopt) << "a folder is no interpreter";
    fs::remove(runtime / "jupyter-env/bin/python");
    // An empty file will do, since the kind of entry counts and not its content.
    write_text(runtime / "jupyter-env/bin/python", "");
    EXPECT_EQ(jupyter_env_python(runtime.path()), runtime / "jupyter-env");
}

TEST(AgentPrompts, app_instructions_follow_the_managed_environment_appearing) {
    TempDir runtime;
    std::string const without = app_instructions_text(runtime.path());
    write_text(runtime / "jupyter-env/bin/python", "");
    std::string const with = app_instructions_text(runtime.path());

    for (std::string const& text : {without, with}) {
        EXPECT_TRUE(text.starts_with("# Working inside this app\n\n- ")) << text;
        EXPECT_THAT(text, HasSubstr("plt.savefig"));
        EXPECT_TRUE(text.ends_with("wherever a skill or this file writes python, run python3.\n")) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << "a head, an empty line and three bullets";
    }
    EXPECT_THAT(without, HasSubstr("Jupyter entry in Settings"));
    EXPECT_THAT(with, Not(HasSubstr("Jupyter entry in Settings")));
    EXPECT_THAT(with, HasSubstr("numpy, scipy, pandas, matplotlib and statsmodels"));
}

TEST(AgentPrompts, app_instructions_live_in_the_profile_configuration_folder) {
    auto const env = new_app_env("/data/app", "/opt/tamsu", std::nullopt, "1.0.0");
    EXPECT_EQ(app_instructions_path(*env), "/data/app/runtime/xdg-config/opencode/APP_INSTRUCTIONS.md");
}

} // namespace
} // namespace tamsu
