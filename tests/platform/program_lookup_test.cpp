/*
 * Checks how a program name becomes a path: on a given PATH, for a child with its own PATH, and
 * beside the running executable. It also checks how conda folders are added to a PATH. The lookups
 * run on files made in temporary folders, while the test executable itself serves as the known
 * sibling program.
 */
#include "tamsu/platform/known_folders.h"
#include "tamsu/platform/program_lookup.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu::platform {
namespace {

using testing::TempDir;
using testing::write_text;

// The given permissions replace those the file was made with, so the caller alone decides whether
// it is executable.
void make_file(std::filesystem::path const& path, std::filesystem::perms perms) {
    write_text(path, "#!/bin/sh\n");
    std::filesystem::permissions(path, perms);
}

TEST(ProgramLookup, finds_the_first_executable_regular_file_on_path) {
    TempDir dir;
    using std::filesystem::perms;
    make_file(dir / "plain/tool", perms::owner_read | perms::owner_write);
    std::filesystem::create_directories(dir / "folder/tool");
    make_file(dir / "first/tool", perms::owner_all);
    make_file(dir / "second/tool", perms::owner_all);
    // Every entry before "first" must be passed over: an empty one, a missing folder, a file
    // without execute permission and a folder named like the tool. "second" shows that the earlier
    // of two good matches wins.
    std::string const path_value = ":" + (dir / "missing").string() + ":" + (dir / "plain").string() + ":" +
                                   (dir / "folder").string() + ":" + (dir / "first").string() + ":" +
                                   (dir / "second").string();

    EXPECT_EQ(find_on_path_in("tool", path_value), dir / "first/tool");
    EXPECT_EQ(find_on_path_in("other", path_value), std::nullopt);
    // The file does exist below that folder, but a name with a slash is not searched for on the
    // path.
    EXPECT_EQ(find_on_path_in("first/tool", dir.path().string()), std::nullopt);
    EXPECT_EQ(find_on_path_in("", path_value), std::nullopt);
    EXPECT_EQ(find_on_path_in("tool", ""), std::nullopt);
    // Leads from the current folder to the real "first/tool", so the entry can be passed over only
    // for being relative.
    auto const relative = std::filesystem::relative(dir / "first", std::filesystem::current_path());
    ASSERT_TRUE(relative.is_relative());
    EXPECT_EQ(find_on_path_in("tool", relative.string() + ":" + (dir / "second").string()),
              dir / "second/tool")
        << "a relative entry is no place to look";
}

TEST(ProgramLookup, a_child_program_is_looked_up_on_its_path_then_beside_us_then_on_our_path) {
    TempDir dir;
    using std::filesystem::perms;
    make_file(dir / "child/tool", perms::owner_all);
    make_file(dir / "ours/tool", perms::owner_all);
    make_file(dir / "ours/only-ours", perms::owner_all);
    // Replaces the PATH of the test process itself, which is the last place the lookup tries.
    tamsu::testing::EnvOverride const path("PATH", (dir / "ours").string());
    std::string const child_path = (dir / "child").string();
    auto const self = executable_path();
    ASSERT_TRUE(self);

    // Both folders have a "tool"; the child's own PATH wins.
    EXPECT_EQ(find_program_for_child("tool", child_path), dir / "child/tool");
    EXPECT_EQ(find_program_for_child("only-ours", child_path), dir / "ours/only-ours");
    // The test program lies in neither folder, so it can be found only beside the executable.
    EXPECT_EQ(find_program_for_child(self->filename().string(), child_path), *self);
    EXPECT_EQ(find_program_for_child("tamsu-no-such-program", child_path), std::nullopt);
    // A name with a slash comes back as given, without a check that the file exists.
    EXPECT_EQ(find_program_for_child("./relative/tool", child_path), "./relative/tool");
}

TEST(ProgramLookup, sibling_programs_lie_beside_the_executable) {
    auto const self = executable_path();
    ASSERT_TRUE(self);
    EXPECT_EQ(find_sibling_exe(self->filename().string()), *self);
    EXPECT_EQ(find_sibling_exe("tamsu-no-such-sidecar"), std::nullopt);
}

TEST(AugmentPath, puts_existing_conda_folders_not_on_path_first) {
    TempDir home;
    std::filesystem::create_directories(home / "anaconda3/bin");
    std::filesystem::create_directories(home / "miniconda3"); // no bin folder: skipped
    std::string const conda_bin = (home / "anaconda3/bin").string();

    struct Case {
        std::string path_value;
        std::string expected;
    };
    // A missing conda folder is put in front, and an empty path gains no stray colon, which would
    // add an empty entry. One already listed stays where it is, even at the end.
    Case const cases[] = {
        {"/usr/bin:/bin", conda_bin + ":/usr/bin:/bin"},
        {"", conda_bin},
        {"/usr/bin:" + conda_bin, "/usr/bin:" + conda_bin},
        // Linux paths are case-sensitive, so another spelling is another folder.
        {"/usr/bin:" + (home / "ANACONDA3/bin").string(),
         conda_bin + ":/usr/bin:" + (home / "ANACONDA3/bin").string()},
    };
    for (auto const& [path_value, expected] : cases)
        EXPECT_EQ(augment_path(path_value, home.path()), expected) << path_value;
}

TEST(AugmentPath, without_conda_the_path_is_unchanged) {
    TempDir home;
    EXPECT_EQ(augment_path("/usr/bin", home.path()), "/usr/bin");
    // Without a home folder there is nowhere to look for conda, and an empty path stays empty.
    EXPECT_EQ(augment_path("", std::nullopt), "");
}

} // namespace
} // namespace tamsu::platform
