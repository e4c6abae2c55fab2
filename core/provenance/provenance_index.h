#pragma once

#include "core/provenance/provenance_record.h"
#include "core/support/result.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tamsu {

// Where each record of a workspace's provenance log lies, so that numbering a version and listing
// a file read what that file's history holds, not the whole log. The index is a cache beside the
// log (.veyra/provenance-index.db): it reads only what the log gained since it last looked, and is
// built again from the log when it is missing, damaged or does not match the log's size, tail or
// identity. When it cannot be used at all (a read-only data folder, a full disk) the log is read
// through instead, in bounded pieces. The log stays the record of truth and is never changed here.

// The records of one file ("/"-joined relative name), smallest version first, equal versions in
// log order. No log is an empty list; a log that cannot be read is an error that names it.
Result<std::vector<ProvenanceRecord>> indexed_provenance_records(std::filesystem::path const& workspace,
                                                                 std::string const& relative);

// The highest recorded version of each of `paths`; 0 for a file without one.
Result<std::map<std::string, std::uint32_t>>
highest_provenance_versions(std::filesystem::path const& workspace, std::vector<std::string> const& paths);

// The index file of a workspace.
std::filesystem::path provenance_index_path(std::filesystem::path const& workspace);

} // namespace tamsu
