/*
 * Runs three file commands through the harness, on folders under its root, and compares their
 * answers. answer_text turns a success or an error into one string, so a single comparison covers
 * either outcome. The cases include a path that is not found, an export name that needs changing
 * and an import without a mode.
 */
#include "tests/support/command_harness.h"
#include "tests/support/env_override.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;
using testing::EnvOverride;
using testing::write_text;

// The two outcomes stay distinguishable: a JSON string keeps its quotes, while an error text has
// none.
std::string answer_text(Result<Json> const& answer) {
    return answer ? to_compact_json(*answer) : answer.error().text();
}

TEST(LocateLocalPath, answers_a_home_relative_path_or_null) {
    CommandHarness harness;
    fs::path const home = harness.root() / "home";
    write_text(home / "runs" / "out.log", "x");
    // HOME is set after the harness exists, so the command has to read it at the time of the call.
    EnvOverride home_variable("HOME", home.string());
    EXPECT_EQ(answer_text(harness.call("locate_local_path", {{"path", "~/runs/out.log"}})),
              R"({"rel":"runs/out.log","is_dir":false})");
    EXPECT_EQ(answer_text(harness.call("locate_local_path", {{"path", "runs"}, {"cwd", home.string()}})),
              R"({"rel":"runs","is_dir":true})");
    EXPECT_EQ(answer_text(harness.call("locate_local_path", {{"path", "out.log"}, {"cwd", nullptr}})),
              "null");
}

TEST(WriteExportFile, answers_the_new_path_or_the_folder_error) {
    CommandHarness harness;
    std::string const folder = harness.root().string();
    // The colon and the slash each become a hyphen, the space stays, and `.md` is added.
    EXPECT_EQ(answer_text(harness.call("write_export_file",
                                       {{"directory", folder}, {"name", "Plan: A/B"}, {"contents", "# x"}})),
              "\"" + folder + "/Plan- A-B.md\"");
    EXPECT_EQ(answer_text(harness.call("write_export_file",
                                       {{"directory", folder + "/nope"}, {"name", "n"}, {"contents", ""}})),
              folder + "/nope is not a folder");
}

TEST(ImportProjectCommand, answers_the_project_entry) {
    CommandHarness harness;
    fs::path const picked = harness.root() / "outside" / "Field Data";
    write_text(picked / "a.csv", "x");
    auto const answer = harness.call("import_project", {{"path", picked.string()}, {"mode", nullptr}});
    ASSERT_TRUE(answer) << answer.error().text();
    EXPECT_EQ((*answer)["name"], "Field Data");
    // The answer holds the path with symbolic links resolved, so the expected one is resolved too.
    EXPECT_EQ((*answer)["path"], fs::canonical(picked).string());
    EXPECT_EQ((*answer)["importMode"], "in-place");
    EXPECT_EQ(answer_text(harness.call("import_project", {{"path", picked.string()}, {"mode", "Copy"}})),
              "invalid import mode; expected \"copy\" or \"in-place\"");
}

} // namespace
} // namespace tamsu
