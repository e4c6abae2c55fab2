#include "core/runs/run_listing.h"

#include "core/support/files.h"
#include "core/support/log_lines.h"
#include "core/support/utf8.h"
#include "core/workspace/locations.h"

#include <algorithm>

namespace tamsu {

std::vector<RunRecord> read_run_record_file(std::filesystem::path const& file) {
    std::vector<RunRecord> records;
    auto const bytes = read_file(file);
    if (!bytes)
        return records;
    for (std::string_view const line : log_lines(*bytes)) {
        if (auto record = parse_run_record(line))
            records.push_back(std::move(*record));
    }
    return records;
}

std::vector<RunRecord> read_workspace_runs(std::filesystem::path const& workspace) {
    std::filesystem::path const folder = workspace_data_dir(workspace);
    auto records = read_run_record_file(folder / "runs.jsonl");
    auto remote = read_run_record_file(folder / "remote-runs.jsonl");
    records.insert(records.end(), std::make_move_iterator(remote.begin()),
                   std::make_move_iterator(remote.end()));
    std::stable_sort(records.begin(), records.end(),
                     [](RunRecord const& a, RunRecord const& b) { return a.ts > b.ts; });
    return records;
}

Result<std::vector<RunRecord>> list_run_records(AppEnv const& env) {
    return read_workspace_runs(TRY(active_workspace_dir(env)));
}

Result<std::string> read_stored_run_log(std::filesystem::path const& workspace, std::string_view id) {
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
