#include "core/support/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

std::vector<std::string> names_in(std::filesystem::path const& folder) {
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteFileAtomic, creates_missing_parent_folders) {
    TempDir dir;
    auto const target = dir / "a/b/opencode.json";
    ASSERT_TRUE(write_file_atomic(target, "{}"));
    EXPECT_EQ(read_text(target), "{}");
    EXPECT_EQ(names_in(dir / "a/b"), std::vector<std::string>{"opencode.json"});
}

TEST(WriteFileAtomic, replaces_longer_content_completely_and_leaves_no_temporary_file) {
    TempDir dir;
    auto const target = dir / "settings.txt";
    write_text(target, "a much longer old content\nwith two lines\n");
    ASSERT_TRUE(write_file_atomic(target, "new"));
    EXPECT_EQ(read_text(target), "new");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.txt"});
}

TEST(WriteFileAtomic, failed_rename_keeps_the_target_and_removes_the_temporary_file) {
    TempDir dir;
    auto const target = dir / "taken";
    std::filesystem::create_directories(target / "inside");
    auto result = write_file_atomic(target, "x");
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().text().ends_with("(os error 21)")) << result.error().text();
    EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"taken"});
}

TEST(WriteFileAtomic, fails_when_the_parent_cannot_be_created) {
    TempDir dir;
    write_text(dir / "file", "");
    auto result = write_file_atomic(dir / "file/child.txt", "x");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "Not a directory (os error 20)");
}

TEST(WriteFileAtomic, a_root_has_no_parent_folder) {
    auto result = write_file_atomic("/", "x");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "config path has no parent directory");
}

TEST(ReadFile, reads_bytes_and_reports_the_system_error) {
    TempDir dir;
    std::string const bytes("a\0b\xFF", 4);
    write_text(dir / "bin", bytes);
    EXPECT_EQ(read_file(dir / "bin").value(), bytes);
    EXPECT_EQ(read_file(dir / "missing").error().text(), "No such file or directory (os error 2)");
}

} // namespace
} // namespace tamsu
