/*
 * Walks from the open workspace folder down to its data folder or one below, each step relative to
 * the descriptor of the step before. enter_workspace_data_dir makes the same walk for its checks
 * and folder creation, then drops the descriptor and returns the path.
 */
#include "core/workspace/data_folder.h"

#include "core/support/files.h"
#include "core/support/safe_files.h"
#include "core/workspace/locations.h"

namespace tamsu {

Result<UniqueFd> open_workspace_data_dir(std::filesystem::path const& workspace, std::string_view relative) {
    std::filesystem::path const data_dir = workspace_data_dir(workspace);
    // The workspace itself is the user's to trust, links on its path included.
    TRY(create_folders(workspace));
    auto const root = TRY(open_folder(workspace));
    auto folder = TRY(enter_folder(root.get(), data_dir.filename()));
    while (!relative.empty()) {
        // "versions/data/raw" takes three rounds; in the last one `slash` is npos, so substr takes
        // the whole rest and the loop ends.
        std::size_t const slash = relative.find('/');
        folder = TRY(enter_folder(folder.get(), std::string(relative.substr(0, slash))));
        relative = slash == std::string_view::npos ? std::string_view{} : relative.substr(slash + 1);
    }
    return folder;
}

Result<std::filesystem::path> enter_workspace_data_dir(std::filesystem::path const& workspace,
                                                       std::string_view relative) {
    TRY(open_workspace_data_dir(workspace, relative));
    std::filesystem::path entered = workspace_data_dir(workspace);
    if (!relative.empty())
        entered /= std::filesystem::path(std::string(relative));
    return entered;
}

} // namespace tamsu
