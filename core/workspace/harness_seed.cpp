#include "core/workspace/harness_seed.h"

#include "core/environment/runtime_paths.h"
#include "core/support/files.h"
#include "core/support/safe_files.h"

#include <cstdio>

namespace tamsu {

namespace {

// Merges the tree `source` into the open folder `target`. The source ships with the application;
// the target lies in a workspace, where a link in the place of a folder or a file is never
// followed.
Result<void> copy_into(std::filesystem::path const& source, int target) {
    std::error_code error;
    std::filesystem::directory_iterator entries(source, error);
    if (error)
        return Error(os_error_text(error.value()));
    for (auto const end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
        if (error)
            return Error(os_error_text(error.value()));
        std::string const name = entries->path().filename();
        auto const status = entries->symlink_status(error);
        if (error)
            return Error(os_error_text(error.value()));
        // A link in the source, even to a folder, is copied as the file it leads to.
        if (std::filesystem::is_directory(status)) {
            auto const folder = TRY(enter_folder(target, name));
            TRY(copy_into(entries->path(), folder.get()));
        } else {
            TRY(copy_file_if_absent_at(entries->path(), target, name));
        }
    }
    if (error)
        return Error(os_error_text(error.value()));
    return {};
}

} // namespace

Result<void> copy_dir_recursive(std::filesystem::path const& source, std::filesystem::path const& target) {
    // The folders above the target are the caller's to trust; the target itself lies in a
    // workspace.
    auto const folder_path = target.has_filename() ? target : target.parent_path();
    auto const parent_path = folder_path.has_parent_path() ? folder_path.parent_path() : ".";
    TRY(create_folders(parent_path));
    auto const parent = TRY(open_folder(parent_path));
    auto const folder = TRY(enter_folder(parent.get(), folder_path.filename()));
    return copy_into(source, folder.get());
}

void seed_harness(AppEnv const& env, std::filesystem::path const& folder) {
    auto const harness = resource_path_if_exists(env, "harness");
    if (!harness || !is_folder(*harness)) {
        std::fprintf(stderr, "harness not bundled in this build\n");
        return;
    }
    if (auto copied = copy_dir_recursive(*harness, folder); !copied)
        std::fprintf(stderr, "harness seed failed: %s\n", copied.error().text().c_str());
}

} // namespace tamsu
