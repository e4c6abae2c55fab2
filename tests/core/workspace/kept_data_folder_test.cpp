#include "core/workspace/kept_data_folder.h"
#include "core/workspace/preview_root.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;

// The name must be the one the data folder's files have now: a preview refuses them by it.
TEST(KeptDataFolder, names_the_folder_as_its_files_are_named_now) {
    testing::TempDir dir;
    fs::path const root = fs::canonical(dir.path());
    fs::create_directories(root / "holder" / "data");
    auto const env = new_app_env(root / "holder" / "data", root / "resources", root / "Documents", "test");
    KeptDataFolder kept;
    EXPECT_EQ(kept.name(*env), root / "holder" / "data");

    // Its parent moved, and a link left where it was: the path still names the same folder.
    fs::rename(root / "holder", root / "moved");
    fs::create_directory_symlink(root / "moved", root / "holder");
    EXPECT_EQ(kept.name(*env), root / "moved" / "data");
    EXPECT_FALSE(preview_may_serve(kept.name(*env), root / "moved" / "data" / "secrets.json"));

    // The path now names another folder.
    fs::remove(root / "holder");
    fs::create_directories(root / "holder" / "data");
    EXPECT_EQ(kept.name(*env), root / "holder" / "data");

    // And none: it is named as the path names it.
    fs::remove_all(root / "holder");
    EXPECT_EQ(kept.name(*env), root / "holder" / "data");
    EXPECT_TRUE(preview_may_serve(kept.name(*env), root / "moved" / "data" / "secrets.json"));
}

} // namespace
} // namespace tamsu
