#pragma once

#include "core/snapshots/private_index.h"
#include "core/support/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tamsu {

// What differs between a workspace and its private index by the stat data the index keeps, found
// by one walk of the folders that hold indexed files; the content is git's to compare.
struct WorkspaceChanges {
    std::vector<std::string> changed; // indexed, and its stat data differ or cannot be trusted
    std::vector<std::string> deleted; // indexed, and gone
    // What the index lacks: files, and folders ending in "/" that hold no indexed file. Some are
    // ignored; git tells which.
    std::vector<std::string> unindexed;
    struct Kept {
        std::string path;
        std::uint64_t size = 0; // of the file, links followed, as the size guards count it
    };
    std::vector<Kept> kept; // the indexed files still there, changed or not
    // Something the quick comparison leaves to a full staging: an indexed file that became a
    // folder or is a cache that is never staged.
    bool needs_full_staging = false;
};

// Compares the workspace with the entries; `index_mtime` is the index file's modification time,
// at or before which a file must have last changed for its stat data to be believed. Paths that
// start with `never_staged` are neither walked nor reported.
Result<WorkspaceChanges> workspace_changes(std::filesystem::path const& workspace,
                                           std::vector<IndexEntry> const& entries,
                                           struct timespec index_mtime, std::string_view never_staged);

} // namespace tamsu
