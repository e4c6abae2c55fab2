#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// The entries of a snapshot's private git index, as far as a snapshot needs them to tell which
// files changed since the last one: git's index file format, versions 2 to 4. The file lies in a
// folder anyone may have made, so every length in it is checked against what is left.

struct IndexEntry {
    std::string path;
    std::uint32_t ctime_seconds = 0;
    std::uint32_t ctime_nanoseconds = 0;
    std::uint32_t mtime_seconds = 0;
    std::uint32_t mtime_nanoseconds = 0;
    std::uint32_t inode = 0;
    std::uint32_t mode = 0;
    std::uint32_t size = 0; // the low 32 bits, as git keeps it
};

// Unsupported: a valid index this reader leaves to git (a conflict, a sparse entry, another hash).
// Damaged: what no git would have written.
enum class IndexProblem { Unsupported, Damaged };

struct IndexReading {
    std::vector<IndexEntry> entries; // in git's order: byte order of the paths
    std::optional<IndexProblem> problem;
};

// The entries of the index file's bytes; the trailing checksum is git's to verify.
IndexReading read_index_entries(std::string_view bytes);

} // namespace tamsu
