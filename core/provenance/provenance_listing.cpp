/*
 * Turns a path as the caller gives it into the name that records are kept under, then asks the
 * index for that file's records.
 */
#include "core/provenance/provenance_listing.h"

#include "core/provenance/provenance_index.h"
#include "core/provenance/workspace_names.h"
#include "core/workspace/locations.h"

namespace tamsu {

Result<std::vector<ProvenanceRecord>> read_provenance_records(std::filesystem::path const& workspace,
                                                              std::string_view path) {
    // A path that does not resolve ends here as an error, not as an empty history.
    std::string const relative = TRY(resolve_in_workspace(workspace, path));
    return indexed_provenance_records(workspace, relative);
}

Result<std::vector<ProvenanceRecord>> list_provenance_records(AppEnv const& env, std::string_view path) {
    auto const workspace = TRY(active_workspace_dir(env));
    return read_provenance_records(workspace, path);
}

} // namespace tamsu
