#include "core/workspace/data_folder.h"

#include "core/support/files.h"
#include "core/support/safe_files.h"
#include "core/workspace/locations.h"

namespace tamsu {

Result<std::filesystem::path> enter_workspace_data_dir(std::filesystem::path const& workspace,
                                                       std::string const& name) {
    std::filesystem::path const data_dir = workspace_data_dir(workspace);
    // The workspace itself is the user's to trust, links on its path included.
    std::error_code error;
    std::filesystem::create_directories(workspace, error);
    if (error)
        return file_system_error(error);
    auto const root = TRY(open_folder(workspace));
    auto const data = TRY(enter_folder(root.get(), data_dir.filename()));
    if (name.empty())
        return data_dir;
    TRY(enter_folder(data.get(), name));
    return data_dir / name;
}

} // namespace tamsu
