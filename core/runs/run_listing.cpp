/*
 * Reads a stored run log back as text by its id, either from a given workspace or from the active
 * one, and gives an error rather than partial or badly encoded text.
 */
#include "core/runs/run_listing.h"

#include "core/support/files.h"
#include "core/support/utf8.h"
#include "core/workspace/locations.h"

namespace tamsu {

Result<std::string> read_stored_run_log(std::filesystem::path const& workspace, std::string_view id) {
    // The id becomes a file name, so "3fA0" leads to logs/3fA0.txt, while "" and "../x" are
    // refused before a path is built.
    bool const hex = !id.empty() && id.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
    if (!hex)
        return Error("invalid log id");
    auto text = read_file(workspace_data_dir(workspace) / "logs" / (std::string(id) + ".txt"));
    if (!text)
        return Error("log unavailable: " + text.error().text());
    if (!is_valid_utf8(*text))
        return Error("log unavailable: stream did not contain valid UTF-8");
    return std::move(*text);
}

Result<std::string> read_run_log_file(AppEnv const& env, std::string_view id) {
    return read_stored_run_log(TRY(active_workspace_dir(env)), id);
}

} // namespace tamsu
