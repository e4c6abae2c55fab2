#include "core/provenance/provenance_listing.h"

#include "core/provenance/workspace_names.h"
#include "core/workspace/locations.h"

#include <algorithm>

namespace tamsu {

Result<std::vector<ProvenanceRecord>> read_provenance_records(std::filesystem::path const& workspace,
                                                              std::string_view path) {
    std::string const relative = TRY(resolve_in_workspace(workspace, path));
    auto records = TRY(read_provenance_log(provenance_log_path(workspace)));
    std::erase_if(records, [&](ProvenanceRecord const& record) { return record.path != relative; });
    std::stable_sort(
        records.begin(), records.end(),
        [](ProvenanceRecord const& a, ProvenanceRecord const& b) { return a.version < b.version; });
    return records;
}

Result<std::vector<ProvenanceRecord>> list_provenance_records(AppEnv const& env, std::string_view path) {
    auto const workspace = TRY(active_workspace_dir(env));
    return read_provenance_records(workspace, path);
}

} // namespace tamsu
