/*
 * Checks where the active and the base workspace are found. The active folder is read from a small
 * text file, and when that names no usable folder the base folder takes its place, so a failure to
 * get the base folder also comes out of the active one. The base folder has a text file too, and
 * without it lies under the documents folder, or under the one in HOME when no documents folder is
 * known. Tests that depend on HOME set it themselves, so the result does not vary with the
 * machine.
 */
#include "core/workspace/locations.h"
#include "tests/core/workspace/workspace_env.h"
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::EnvOverride;
using testing::WorkspaceEnv;

std::string answer_text(Result<fs::path> const& answer) {
    return answer ? answer->string() : "error: " + answer.error().text();
}

TEST(ActiveWorkspace, takes_the_folder_of_its_file_or_falls_back_to_the_base_folder) {
    WorkspaceEnv workspace;
    fs::path const chosen = workspace.dir / "chosen ws";
    fs::create_directories(chosen);
    testing::write_text(workspace.dir / "a-file", "x");
    std::string const base = workspace.default_base().string();
    struct Case {
        std::string content;
        std::string expected;
    };
    // White space is trimmed at both ends only, so the space inside "chosen ws" survives. The
    // cases that expect the base folder name a file, a missing path or nothing at all, or hold
    // text that cannot be a path: the byte FF never occurs in UTF-8, and a zero byte would cut the
    // name short, so that a C string would wrongly end at the chosen folder.
    Case const cases[] = {
        {chosen.string(), chosen.string()},
        {chosen.string() + "\r\n", chosen.string()},
        {" \t" + chosen.string() + "  \n\n", chosen.string()},
        // Unicode white space: an ideographic space before, a no-break space after.
        {"\u3000" + chosen.string() + "\u00A0", chosen.string()},
        {(workspace.dir / "a-file").string(), base},
        {(workspace.dir / "missing").string(), base},
        {"  \r\n", base},
        {"", base},
        {"\xFF" + chosen.string(), base},
        {chosen.string() + std::string(1, '\0') + "tail", base},
    };
    for (Case const& c : cases) {
        workspace.set_location("active-workspace.txt", c.content);
        EXPECT_EQ(answer_text(active_workspace_dir(*workspace.env)), c.expected) << c.content;
    }
}

TEST(BaseWorkspace, defaults_to_tamsu_in_documents_and_creates_its_layout) {
    WorkspaceEnv workspace;
    // HOME points at a folder that does not exist yet. It must still be missing at the end, since
    // a known documents folder makes HOME irrelevant.
    EnvOverride home("HOME", (workspace.dir / "home").string());
    ASSERT_FALSE(fs::exists(workspace.env->app_data_dir / "runtime"));
    EXPECT_EQ(answer_text(active_workspace_dir(*workspace.env)), workspace.default_base().string());
    EXPECT_EQ(answer_text(base_workspace_dir(*workspace.env)), workspace.default_base().string());
    // Asking for the location is what created these folders; the test made neither.
    EXPECT_TRUE(fs::is_directory(workspace.default_base() / "projects"));
    EXPECT_TRUE(fs::is_directory(workspace.default_base() / "sessions"));
    EXPECT_FALSE(fs::exists(workspace.dir / "home"));
}

TEST(BaseWorkspace, a_configured_folder_is_returned_as_read_even_when_its_layout_fails) {
    WorkspaceEnv workspace;
    fs::path const base = workspace.dir / "my base";
    testing::write_text(base / "projects", "a file where the folder should be");
    // Only the line end is trimmed. The "/./" must come back as written, which shows that the path
    // is not normalised.
    workspace.set_location("base-workspace.txt", base.string() + "/./\n");
    EXPECT_EQ(answer_text(base_workspace_dir(*workspace.env)), base.string() + "/./");
    EXPECT_TRUE(fs::is_regular_file(base / "projects"));
    EXPECT_FALSE(fs::exists(workspace.default_base()));
}

TEST(BaseWorkspace, the_default_folder_failing_to_be_created_is_an_error) {
    WorkspaceEnv workspace;
    // A file in the place of a parent folder makes creating the default folder fail with error 20.
    // Unlike the configured folder above, the default one is not answered when it cannot be made.
    testing::write_text(workspace.dir / "Documents", "a file where the folder should be");
    auto const base = base_workspace_dir(*workspace.env);
    ASSERT_FALSE(base);
    EXPECT_EQ(base.error().text(), "Not a directory (os error 20)");
    EXPECT_EQ(active_workspace_dir(*workspace.env).error(), base.error());
}

TEST(BaseWorkspace, without_a_documents_folder_uses_home_or_fails) {
    testing::TempDir dir;
    EnvState const env = new_app_env(dir / "data", dir / "resources", std::nullopt, "test");
    {
        EnvOverride home("HOME", (dir / "home").string());
        EXPECT_EQ(answer_text(base_workspace_dir(*env)), (dir / "home/Documents/Tamsu").string());
    }
    // An unset HOME and an empty one count alike as having no home.
    for (std::optional<std::string> const& value :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        EnvOverride home("HOME", value);
        EXPECT_EQ(answer_text(base_workspace_dir(*env)), "error: could not resolve a documents directory");
        EXPECT_EQ(answer_text(active_workspace_dir(*env)), "error: could not resolve a documents directory");
    }
}

TEST(WorkspaceCommands, answer_the_two_locations_as_text) {
    testing::CommandHarness harness;
    fs::path const base = harness.root() / "Documents" / "Tamsu";
    EXPECT_EQ(harness.call("workspace_path").value(), base.string());
    EXPECT_EQ(harness.call("workspace_base").value(), base.string());

    fs::path const chosen = harness.root() / "elsewhere";
    fs::create_directories(chosen);
    // The file is written after the first calls, so the new answer shows that the choice is read
    // again and not remembered. The base folder does not follow it.
    testing::write_text(harness.app_data_dir() / "runtime" / "active-workspace.txt", chosen.string() + "\n");
    EXPECT_EQ(harness.call("workspace_path").value(), chosen.string());
    EXPECT_EQ(harness.call("workspace_base").value(), base.string());
}

} // namespace
} // namespace tamsu
