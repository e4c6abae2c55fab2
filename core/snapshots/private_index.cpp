/*
 * Parses the bytes of a git index into entries, front to back, with one running offset. The header
 * gives the version and entry count; each entry is then its fixed fields, optional extended flags
 * and a path, which version 4 stores as a difference from the path before. Lengths are checked
 * before the bytes they cover are used, and the first problem ends the reading.
 */
#include "core/snapshots/private_index.h"

namespace tamsu {

namespace {

constexpr std::size_t header_size = 12;
constexpr std::size_t hash_size = 20;
// Ten 32-bit stat and mode fields, the object id and the 16-bit flags.
constexpr std::size_t fixed_entry_size = 40 + hash_size + 2;

constexpr std::uint16_t assume_valid_flag = 0x8000;
constexpr std::uint16_t extended_flag = 0x4000;
constexpr std::uint16_t stage_mask = 0x3000;
constexpr std::uint16_t kept_extended_flags = 0x6000; // skip-worktree and intent-to-add

// Callers make sure that four bytes are left. The cast to unsigned char keeps bytes from 0x80 up
// from being sign-extended into the higher bits.
std::uint32_t big_endian_32(std::string_view bytes, std::size_t at) {
    auto const byte = [&](std::size_t offset) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + offset]));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

std::uint16_t big_endian_16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) << 8 |
                                      static_cast<unsigned char>(bytes[at + 1]));
}

// A path git itself would store: relative, no empty, "." or ".." part, nothing inside ".git".
bool plain_relative_path(std::string_view path) {
    if (path.empty())
        return false;
    while (!path.empty()) {
        std::size_t const slash = path.find('/');
        auto const part = path.substr(0, slash);
        if (part.empty() || part == "." || part == ".." || part == ".git")
            return false;
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
        // A trailing slash, as in "src/", leaves nothing after it and is refused.
        if (path.empty())
            return false;
    }
    return true;
}

// The number of bytes a version 4 entry drops from the end of the path before it, in git's
// offset encoding; none when it runs past the end or past any sensible size.
std::optional<std::size_t> path_strip_length(std::string_view bytes, std::size_t& at) {
    std::size_t value = 0;
    for (int read = 0; read < 4; ++read) {
        if (at >= bytes.size())
            return std::nullopt;
        auto const c = static_cast<unsigned char>(bytes[at++]);
        value = (value << 7) | (c & 0x7F);
        if ((c & 0x80) == 0)
            return value;
        // Each continuation adds one, so no two encodings share a value: 0x7F is 127, and 0x80
        // 0x00 is 128, not another zero.
        value += 1;
    }
    return std::nullopt;
}

} // namespace

IndexReading read_index_entries(std::string_view bytes) {
    IndexReading reading;
    // Entries read so far are dropped, so a problem never comes with a partial list.
    auto const failed = [&](IndexProblem problem) {
        reading.entries.clear();
        reading.problem = problem;
        return std::move(reading);
    };
    // This minimum size also keeps the header reads in range and the subtractions below from
    // wrapping around.
    if (bytes.size() < header_size + hash_size || bytes.substr(0, 4) != "DIRC")
        return failed(IndexProblem::Damaged);
    std::uint32_t const version = big_endian_32(bytes, 4);
    if (version < 2 || version > 4)
        return failed(IndexProblem::Unsupported);
    std::uint32_t const count = big_endian_32(bytes, 8);
    std::size_t const end = bytes.size() - hash_size;
    // Bounds the count before memory is reserved for it: 620 bytes between header and checksum
    // hold at most 10 entries of 62 bytes.
    if (count > (end - header_size) / fixed_entry_size)
        return failed(IndexProblem::Damaged);
    reading.entries.reserve(count);
    std::size_t at = header_size;
    std::string previous;
    for (std::uint32_t number = 0; number < count; ++number) {
        std::size_t const start = at;
        if (end - at < fixed_entry_size)
            return failed(IndexProblem::Damaged);
        IndexEntry entry;
        // The device, uid and gid fields at offsets 16, 28 and 32 are skipped.
        entry.ctime_seconds = big_endian_32(bytes, at);
        entry.ctime_nanoseconds = big_endian_32(bytes, at + 4);
        entry.mtime_seconds = big_endian_32(bytes, at + 8);
        entry.mtime_nanoseconds = big_endian_32(bytes, at + 12);
        entry.inode = big_endian_32(bytes, at + 20);
        entry.mode = big_endian_32(bytes, at + 24);
        entry.size = big_endian_32(bytes, at + 36);
        std::uint16_t const flags = big_endian_16(bytes, at + 40 + hash_size);
        at += fixed_entry_size;
        if (flags & extended_flag) {
            // Extended flags exist only from version 3 on.
            if (version < 3 || end - at < 2)
                return failed(IndexProblem::Damaged);
            if (big_endian_16(bytes, at) & kept_extended_flags)
                return failed(IndexProblem::Unsupported);
            at += 2;
        }
        // A nonzero stage marks a merge conflict, and assume-valid tells git not to look for
        // changes in the file.
        if (flags & (assume_valid_flag | stage_mask))
            return failed(IndexProblem::Unsupported);
        std::string path;
        if (version == 4) {
            auto const strip = path_strip_length(bytes, at);
            if (!strip || *strip > previous.size())
                return failed(IndexProblem::Damaged);
            // After "src/main.cpp", a strip of 8 keeps "src/", and the stored "util.cpp" makes it
            // "src/util.cpp".
            path = previous.substr(0, previous.size() - *strip);
        }
        std::size_t const nul = bytes.find('\0', at);
        // A NUL found inside the trailing checksum does not end a path.
        if (nul == std::string_view::npos || nul >= end)
            return failed(IndexProblem::Damaged);
        path.append(bytes.substr(at, nul - at));
        at = nul + 1;
        if (version != 4) {
            // One to eight NULs end the entry at a multiple of eight bytes from its start.
            std::size_t const padded = start + ((at - 1 - start + 8) & ~std::size_t(7));
            // A 5-byte path ends 67 bytes into the entry, which is padded to 72 with five NULs; a
            // 2-byte path ends at 64 and gets all eight.
            if (padded > end ||
                bytes.substr(at, padded - at).find_first_not_of('\0') != std::string_view::npos)
                return failed(IndexProblem::Damaged);
            at = padded;
        }
        // Paths must rise strictly, so a duplicate counts as damage too.
        if (!plain_relative_path(path) || (!previous.empty() && path <= previous))
            return failed(IndexProblem::Damaged);
        previous = path;
        entry.path = std::move(path);
        reading.entries.push_back(std::move(entry));
    }
    // Whatever lies between the last entry and the checksum, such as git's index extensions, is
    // not examined.
    return reading;
}

} // namespace tamsu
