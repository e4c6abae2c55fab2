#include "core/provenance/provenance_log_file.h"

#include "core/provenance/provenance_record.h"
#include "core/support/files.h"
#include "core/support/log_lines.h"
#include "core/workspace/locations.h"
#include "core/workspace/root_scope.h"

namespace tamsu {

Result<void> make_provenance_dir(std::filesystem::path const& workspace) {
    std::filesystem::path const folder = workspace_data_dir(workspace);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return Error("provenance dir failed: " + file_system_error(error).text());
    auto const canonical_folder = std::filesystem::canonical(folder, error);
    auto const canonical_workspace = std::filesystem::canonical(workspace, error);
    if (error)
        return Error("provenance dir failed: " + file_system_error(error).text());
    if (!path_contains(canonical_workspace, canonical_folder))
        return Error("provenance dir failed: the data folder leads outside the workspace");
    return {};
}

Result<void> append_provenance_lines(std::filesystem::path const& workspace, std::string_view lines) {
    if (auto const failure = append_log_lines(provenance_log_path(workspace), lines)) {
        char const* stage =
            failure->stage == AppendStage::Open ? "provenance open failed: " : "provenance write failed: ";
        return Error(stage + failure->reason);
    }
    return {};
}

} // namespace tamsu
