/*
 * Copies the two package manifests and the whole node_modules tree of the shipped package into a
 * folder, which must not hold the manifests yet, because `copy_file` throws on an existing target.
 */
#include "tests/support/plugin_package.h"

namespace tamsu::testing {

void hold_plugin_package(std::filesystem::path const& folder) {
    std::filesystem::path const shipped = TAMSU_SHIPPED_PLUGIN_PACKAGE;
    std::filesystem::create_directories(folder);
    for (char const* name : {"package.json", "package-lock.json"})
        std::filesystem::copy_file(shipped / name, folder / name);
    std::filesystem::copy(shipped / "node_modules", folder / "node_modules",
                          std::filesystem::copy_options::recursive);
}

} // namespace tamsu::testing
