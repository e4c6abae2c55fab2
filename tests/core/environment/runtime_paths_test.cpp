#include "core/environment/runtime_paths.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tamsu {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

mode_t mode_of(fs::path const& folder) {
    struct stat info {};
    EXPECT_EQ(::stat(folder.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(RuntimePaths, the_runtime_folder_is_made_private_whether_new_or_old) {
    TempDir dir;
    auto const fresh = new_app_env(dir / "new/app", {}, std::nullopt, "1.0.0");
    EXPECT_EQ(ensure_runtime_dir(*fresh), dir / "new/app/runtime");
    EXPECT_EQ(mode_of(dir / "new/app/runtime"), 0700);

    auto const old = new_app_env(dir / "old/app", {}, std::nullopt, "1.0.0");
    fs::create_directories(dir / "old/app/runtime");
    fs::permissions(dir / "old/app/runtime", fs::perms(0755));
    EXPECT_EQ(ensure_runtime_dir(*old), dir / "old/app/runtime");
    EXPECT_EQ(mode_of(dir / "old/app/runtime"), 0700);
}

TEST(RuntimePaths, a_runtime_folder_that_cannot_be_made_is_an_error) {
    TempDir dir;
    testing::write_text(dir / "app", "a file where the folder belongs");
    auto const env = new_app_env(dir / "app", {}, std::nullopt, "1.0.0");
    auto const made = ensure_runtime_dir(*env);
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().text(), "Not a directory (os error 20)");
}

} // namespace
} // namespace tamsu
