/*
 * Installs a bundled example project by name: the name is checked against a fixed list, its
 * resource folder is looked up, and that folder is copied into the active workspace.
 */
#include "core/workspace/shipped_examples.h"

#include "core/environment/runtime_paths.h"
#include "core/workspace/harness_seed.h"
#include "core/workspace/locations.h"

#include <algorithm>
#include <array>

namespace tamsu {

namespace {

constexpr std::array<std::string_view, 2> known_examples = {"airway-dexamethasone", "climate-trends"};

} // namespace

Result<std::string> install_example_folder(AppEnv const& env, std::string_view name) {
    // The name becomes part of both the source and the target path, so only exact, case-sensitive
    // matches get further; "../x" ends here.
    if (std::ranges::find(known_examples, name) == known_examples.end())
        return Error("unknown example: " + std::string(name));
    auto const source = resource_path_if_exists(env, "examples/" + std::string(name));
    std::error_code error;
    if (!source || !std::filesystem::is_directory(*source, error))
        return Error("example not bundled in this build");
    auto const workspace = TRY(active_workspace_dir(env));
    if (auto copied = copy_dir_recursive(*source, workspace / name); !copied)
        return copied.error().with_prefix("example install failed: ");
    return std::string(name);
}

} // namespace tamsu
