/*
 * Checks the folder lookups against a temporary HOME and chosen XDG variables. The overrides come
 * before the calls, because the answers depend on the environment and on the user-dirs file under
 * HOME.
 */
#include "tamsu/platform/known_folders.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu::platform {
namespace {

using testing::EnvOverride;
using testing::TempDir;

TEST(KnownFolders, app_data_folder_follows_xdg_data_home_when_absolute) {
    TempDir dir;
    EnvOverride home("HOME", dir.path().string());
    {
        EnvOverride data("XDG_DATA_HOME", "/srv/data");
        EXPECT_EQ(app_data_dir("com.tamsu.app").value(), "/srv/data/com.tamsu.app");
    }
    // Unset, relative and empty values are all treated alike: the folder falls back to
    // .local/share below HOME.
    for (std::optional<std::string> unusable :
         {std::optional<std::string>(), std::optional<std::string>("rel/dir"),
          std::optional<std::string>("")}) {
        EnvOverride data("XDG_DATA_HOME", unusable);
        EXPECT_EQ(app_data_dir("com.tamsu.app").value(), dir / ".local/share/com.tamsu.app");
    }
}

TEST(KnownFolders, documents_come_from_the_user_dirs_file_else_home) {
    TempDir dir;
    EnvOverride home("HOME", dir.path().string());
    // With this variable unset the configuration folder is .config below HOME, where the test
    // writes its file.
    EnvOverride config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(documents_dir(), dir / "Documents");

    testing::write_text(dir / ".config/user-dirs.dirs",
                        "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                        "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // The answer changes within one process, so the file must be read anew on each call; $HOME in
    // it stands for the overridden home.
    EXPECT_EQ(documents_dir(), dir / "Dokumente");

    testing::write_text(dir / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/data/papers\"\n");
    EXPECT_EQ(documents_dir(), std::filesystem::path("/data/papers"));
}

TEST(KnownFolders, resource_folder_is_the_executables_folder) {
    auto const executable = executable_path();
    ASSERT_TRUE(executable);
    EXPECT_TRUE(std::filesystem::is_regular_file(*executable));
    EXPECT_EQ(resource_dir().value(), executable->parent_path());
}

} // namespace
} // namespace tamsu::platform
