/*
 * Checks that example and skill files lie as regular files in the executable's own folder, under
 * the same relative paths that are listed here.
 */
#include <filesystem>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

TEST(ShippedResources, lie_beside_the_built_executable) {
    std::filesystem::path const folder = std::filesystem::path(TAMSU_EXECUTABLE).parent_path();
    for (char const* item : {"examples/airway-dexamethasone/README.md", "examples/climate-trends/README.md",
                             "skills-core/large-file/large_file_probe.py"})
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / item)) << item;
}

} // namespace
} // namespace tamsu
