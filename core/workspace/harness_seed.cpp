#include "core/workspace/harness_seed.h"

#include "core/environment/runtime_paths.h"

#include <cstdio>

namespace tamsu {

Result<void> copy_dir_recursive(std::filesystem::path const& source, std::filesystem::path const& target) {
    std::error_code error;
    std::filesystem::create_directories(target, error);
    if (!error) {
        std::filesystem::copy(
            source, target,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, error);
    }
    if (error)
        return Error(os_error_text(error.value()));
    return {};
}

void seed_harness(AppEnv const& env, std::filesystem::path const& folder) {
    auto const harness = resource_path_if_exists(env, "harness");
    if (!harness) {
        std::fprintf(stderr, "harness not bundled in this build\n");
        return;
    }
    if (auto copied = copy_dir_recursive(*harness, folder); !copied)
        std::fprintf(stderr, "harness seed failed: %s\n", copied.error().text().c_str());
}

} // namespace tamsu
