/*
 * Checks the index reader from two sides. Real indexes come from git, and what the reader returns
 * is compared with the files on disk. Broken or unusual ones are built byte by byte, with small
 * helpers that write numbers, entries and the frame around them, because git would not write them
 * on request. Those must give the right kind of problem and no entries.
 */
#include "core/snapshots/private_index.h"
#include "core/support/files.h"
#include "tests/core/snapshots/git_test_helpers.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::TempDir;
using testing::write_text;

// Writes the highest byte first: 1000 in four bytes becomes 00 00 03 E8. `bytes` must lie between
// 1 and 4, as a larger shift than 31 is undefined for this type.
std::string big_endian(std::uint32_t value, int bytes) {
    std::string out;
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
    return out;
}

// A version 2 entry as git lays it out: stat data, mode, size, a zero object id, flags, the
// path and the NULs that end it at a multiple of eight bytes.
std::string entry(std::string const& path, std::uint16_t flags = 0) {
    std::string bytes(24, '\0');
    bytes += big_endian(0100644, 4);
    bytes += std::string(8, '\0');
    bytes += big_endian(5, 4);
    bytes += std::string(20, '\0');
    // The low twelve bits hold the path length and the bits above them come from `flags`, so paths
    // here must stay shorter than 4095 bytes.
    bytes += big_endian(flags | static_cast<std::uint16_t>(path.size()), 2);
    bytes += path;
    // Adds one to eight NULs, never zero: path "a" ends at 62 + 1 = 63 and gets one, "b/c" ends at
    // 65 and gets seven.
    bytes += std::string(8 - (bytes.size() % 8), '\0');
    return bytes;
}

std::string index_of(std::vector<std::string> const& entries, std::uint32_t version = 2) {
    std::string bytes =
        "DIRC" + big_endian(version, 4) + big_endian(static_cast<std::uint32_t>(entries.size()), 4);
    for (auto const& one : entries)
        bytes += one;
    // The last 20 bytes stand where git puts its checksum.
    return bytes + std::string(20, '\0');
}

TEST(ReadIndexEntries, reads_what_git_writes_in_each_version) {
    for (char const* version : {"2", "3", "4"}) {
        SCOPED_TRACE(version);
        TempDir dir;
        git(dir.path(), {"init", "-q"});
        write_text(dir / "a.txt", "alpha\n");
        write_text(dir / "dir" / "b.txt", "b");
        write_text(dir / "dir" / "sub" / "c.txt", "c");
        write_text(dir / "run.sh", "#!/bin/sh\n");
        fs::permissions(dir / "run.sh", fs::perms::owner_exec, fs::perm_options::add);
        fs::create_symlink("a.txt", dir / "link");
        git(dir.path(), {"add", "-A"});
        // Version 4 stores each path as a cut from the path before plus a new ending, so the two
        // files under dir/ exercise the shared prefix.
        git(dir.path(), {"update-index", "--index-version", version});

        auto const reading = read_index_entries(read_file(dir / ".git" / "index").value());

        ASSERT_FALSE(reading.problem);
        std::vector<std::string> paths;
        for (auto const& one : reading.entries)
            paths.push_back(one.path);
        EXPECT_EQ(paths, (std::vector<std::string>{"a.txt", "dir/b.txt", "dir/sub/c.txt", "link", "run.sh"}));
        EXPECT_EQ(reading.entries[0].mode, 0100644u);
        EXPECT_EQ(reading.entries[0].size, 6u);
        EXPECT_EQ(reading.entries[3].mode, 0120000u);
        EXPECT_EQ(reading.entries[4].mode, 0100755u);
        struct stat facts {};
        ASSERT_EQ(::stat((dir / "a.txt").c_str(), &facts), 0);
        // The index keeps only 32 bits of the inode and of the time, so the wider values from stat
        // are cut the same way before comparing.
        EXPECT_EQ(reading.entries[0].inode, static_cast<std::uint32_t>(facts.st_ino));
        EXPECT_EQ(reading.entries[0].mtime_seconds, static_cast<std::uint32_t>(facts.st_mtim.tv_sec));
    }
}

TEST(ReadIndexEntries, tells_a_damaged_index_from_one_left_to_git) {
    std::string const good = index_of({entry("a"), entry("b/c")});
    ASSERT_FALSE(read_index_entries(good).problem);
    std::string unpadded = good;
    // The header takes 12 bytes, the fixed fields 62 and the path "a" one, so offset 75 is the
    // single NUL that ends the first entry.
    unpadded[12 + 62 + 1] = 'x'; // a padding byte of the first entry
    std::string counted_past_the_end = good;
    // The entry count sits at offset 8, after the signature and the version; only two entries
    // follow it.
    counted_past_the_end.replace(8, 4, big_endian(1000, 4));
    struct Case {
        char const* name;
        std::string bytes;
        IndexProblem problem;
    };
    // The cut case keeps 40 of an entry's 62 fixed bytes and puts 20 trailing bytes back, so the
    // end of the index is still there. The version 4 case asks to drop five bytes from the
    // previous path, which is empty for a first entry; its literal is split because "\x05a" would
    // read as one longer hex escape. In the flags, 0x1000 is a merge stage and 0x8000 the
    // assume-unchanged bit.
    Case const cases[] = {
        {"empty", "", IndexProblem::Damaged},
        {"another signature", "DIRD" + good.substr(4), IndexProblem::Damaged},
        {"cut inside an entry", good.substr(0, 12 + 40) + std::string(20, '\0'), IndexProblem::Damaged},
        {"more entries counted than held", counted_past_the_end, IndexProblem::Damaged},
        {"padding that is not NUL", unpadded, IndexProblem::Damaged},
        {"paths out of order", index_of({entry("b"), entry("a")}), IndexProblem::Damaged},
        {"the same path twice", index_of({entry("a"), entry("a")}), IndexProblem::Damaged},
        {"a path leaving the workspace", index_of({entry("../a")}), IndexProblem::Damaged},
        {"a path inside .git", index_of({entry(".git/config")}), IndexProblem::Damaged},
        {"an empty path part", index_of({entry("a//b")}), IndexProblem::Damaged},
        {"a version 4 prefix longer than the path before",
         index_of({std::string(62, '\0') +
                   "\x05"
                   "a" +
                   '\0'},
                  4),
         IndexProblem::Damaged},
        {"an unknown version", index_of({entry("a")}, 5), IndexProblem::Unsupported},
        {"a conflict", index_of({entry("a", 0x1000)}), IndexProblem::Unsupported},
        {"an entry assumed unchanged", index_of({entry("a", 0x8000)}), IndexProblem::Unsupported},
    };
    for (auto const& one : cases) {
        SCOPED_TRACE(one.name);
        auto const reading = read_index_entries(one.bytes);
        EXPECT_EQ(reading.problem, one.problem);
        // A problem must come with no entries at all, so a caller cannot go on with half a list.
        EXPECT_TRUE(reading.entries.empty());
    }
}

} // namespace
} // namespace tamsu
