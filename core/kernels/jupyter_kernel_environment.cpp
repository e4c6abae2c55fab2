/*
 * Adjusts a given environment by two separate trust checks on the root folder, so either change
 * can apply without the other.
 */
#include "core/kernels/jupyter_kernel_environment.h"

#include "core/kernels/r_start_files.h"
#include "core/workspace/folder_trust.h"
#include "tamsu/platform/known_folders.h"

namespace tamsu {

platform::Environment jupyter_kernel_environment(AppEnv const& env, platform::Environment environment,
                                                 std::filesystem::path const& root) {
    if (!folder_agent_trust(env, root).trusted)
        environment.set("PYTHONSAFEPATH", "1");
    if (!folder_start_files_trusted(env, root))
        environment = r_start_files_from_home(std::move(environment), platform::home_dir());
    // When both checks pass, the caller's environment comes back unchanged.
    return environment;
}

} // namespace tamsu
