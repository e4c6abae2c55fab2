/*
 * Makes the workspace's data folder and appends finished lines to the log inside it. Each failure
 * comes back with a prefix that tells which step failed: the folder, opening the log or writing
 * it.
 */
#include "core/provenance/provenance_log_file.h"

#include "core/provenance/provenance_record.h"
#include "core/support/files.h"
#include "core/support/log_lines.h"
#include "core/workspace/data_folder.h"

namespace tamsu {

Result<void> make_provenance_dir(std::filesystem::path const& workspace) {
    if (auto const folder = enter_workspace_data_dir(workspace); !folder)
        return Error("provenance dir failed: " + folder.error().text());
    return {};
}

Result<void> append_provenance_lines(std::filesystem::path const& workspace, std::string_view lines) {
    // Entered again for the append: a link planted in the data folder's place since is refused.
    auto const folder = open_workspace_data_dir(workspace);
    if (!folder)
        return Error("provenance dir failed: " + folder.error().text());
    auto const log = provenance_log_path(workspace);
    // The returned value is the failure itself, so an empty one means the lines were appended; its
    // stage picks the prefix.
    if (auto const failure = append_log_lines(folder->get(), log.filename(), log, lines)) {
        char const* stage =
            failure->stage == AppendStage::Open ? "provenance open failed: " : "provenance write failed: ";
        return Error(stage + failure->reason);
    }
    return {};
}

} // namespace tamsu
