/*
 * Checks which files the size limits keep out of a snapshot, what is reported about them and that
 * their content stays out of the object store. Most tests fill a folder, take a snapshot and
 * compare the resulting tree and the text on standard error. Sparse files stand in for large ones
 * where only the size matters; random bytes are used where the bytes stored by git are measured.
 * The expected trees list a .gitignore that no test here writes: it appears with the snapshot.
 */
#include "core/snapshots/git_snapshot.h"
#include "core/snapshots/size_guards.h"
#include "tests/core/snapshots/git_test_helpers.h"
#include "tests/support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::git;
using testing::TempDir;
using testing::write_text;

// A file of that many zero bytes that takes no room on disk.
void sized_file(fs::path const& path, std::uintmax_t size) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is closed before it is resized. Opening also empties
    // an existing file, which lets a test call this again to shrink or grow one.
    std::ofstream(path, std::ios::binary).put('x');
    fs::resize_file(path, size);
}

// Adds up loose and packed objects alike when given an object folder. The folder must exist, or
// the iterator throws.
std::uintmax_t folder_bytes(fs::path const& folder) {
    std::uintmax_t total = 0;
    for (auto const& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            total += entry.file_size();
    }
    return total;
}

struct Snapshot {
    std::string tree;  // the snapshot's files, one per line
    std::string notes; // what it wrote on standard error
};

// Accepts a snapshot that found nothing to commit; the tree is then the one from the commit
// before. Standard error is collected before the first expectation, so the capture holds the
// snapshot's own output alone.
Snapshot take_snapshot(fs::path const& folder) {
    ::testing::internal::CaptureStderr();
    auto committed = snapshot_workspace(folder, "m");
    Snapshot taken{{}, ::testing::internal::GetCapturedStderr()};
    EXPECT_TRUE(committed) << committed.error().text();
    auto const ref = "refs/veyra/snapshots/" + git(folder, {"symbolic-ref", "--short", "HEAD"});
    taken.tree = git(folder, {"ls-tree", "-r", "--name-only", ref});
    return taken;
}

// Both limits count in units of 1,048,576 bytes and include the limit itself: 20 MB is 20,971,520
// bytes and 50 MB is 52,428,800.
TEST(SizeGuards, leave_out_files_and_top_level_folders_from_their_limit_on) {
    struct Case {
        char const* name;
        std::vector<std::pair<char const*, std::uintmax_t>> files;
        char const* tree;
        char const* notes;
    };
    // Three files of 20,000,000 bytes make 60,000,000, reported as 57 MB. With 12,428,800 as the
    // third size the sum is exactly 52,428,800 and the folder goes; one byte less and it stays. In
    // y/ the 40,000,000 byte file falls to the file limit first, which leaves 20,000,000 for the
    // folder, so y/small is kept.
    Case const cases[] = {
        {"a file one byte under the limit stays", {{"under.bin", 20'971'519}}, ".gitignore\nunder.bin", ""},
        {"a file at the limit goes",
         {{"at.bin", 20'971'520}, {"small.txt", 1}},
         ".gitignore\nsmall.txt",
         "workspace snapshot: skipped 1 file(s) >= 20 MB: at.bin\n"},
        {"large files are listed in git's order",
         {{"data/b.bin", 30'000'000}, {"a.bin", 20'971'520}, {"c.txt", 1}},
         ".gitignore\nc.txt",
         "workspace snapshot: skipped 2 file(s) >= 20 MB: a.bin, data/b.bin\n"},
        {"a folder at the bulk limit goes whole",
         {{"photos/a.raw2", 20'000'000},
          {"photos/b.raw2", 20'000'000},
          {"photos/c/d.raw2", 20'000'000},
          {"keep.txt", 1}},
         ".gitignore\nkeep.txt",
         "workspace snapshot: skipped 1 bulk directory (>= 50 MB staged): photos/ (57 MB)\n"},
        {"a folder one byte under the bulk limit stays",
         {{"d/a", 20'000'000}, {"d/b", 20'000'000}, {"d/c", 12'428'799}},
         ".gitignore\nd/a\nd/b\nd/c",
         ""},
        {"two bulk folders, by name; a large file does not count towards its folder",
         {{"z/a", 20'000'000},
          {"z/b", 20'000'000},
          {"z/c", 12'428'800},
          {"m/a", 20'000'000},
          {"m/b", 20'000'000},
          {"m/c", 20'000'000},
          {"y/big", 40'000'000},
          {"y/small", 20'000'000}},
         ".gitignore\ny/small",
         "workspace snapshot: skipped 1 file(s) >= 20 MB: y/big\n"
         "workspace snapshot: skipped 2 bulk directories (>= 50 MB staged): m/ (57 MB), z/ (50 MB)\n"},
        {"files directly in the workspace never count as a folder",
         {{"a", 20'000'000}, {"b", 20'000'000}, {"c", 20'000'000}},
         ".gitignore\na\nb\nc",
         ""},
    };
    for (auto const& c : cases) {
        TempDir dir;
        for (auto const& [path, size] : c.files)
            sized_file(dir / path, size);
        auto const taken = take_snapshot(dir.path());
        EXPECT_EQ(taken.tree, c.tree) << c.name;
        EXPECT_EQ(taken.notes, c.notes) << c.name;
    }
}

// More paths than one argument list of the system can hold.
TEST(SizeGuards, a_bulk_folder_of_many_files_leaves_the_snapshot) {
    TempDir dir;
    // With up to four digits added, a name has at most 244 characters, below the usual limit of
    // 255 for one file name.
    std::string const long_name(240, 'n');
    // With "dataset/" in front, the paths alone come to about 2.27 million bytes. The contents
    // come to 9,000 times 6,000, or 54,000,000 bytes, which is 51 MB and over the bulk limit,
    // while each file is far below its own.
    constexpr int file_count = 9'000;
    for (int file = 0; file < file_count; ++file)
        sized_file(dir / "dataset" / (long_name + std::to_string(file)), 6'000);
    write_text(dir / "a.txt", "a");

    auto const taken = take_snapshot(dir.path());

    EXPECT_EQ(taken.tree, ".gitignore\na.txt");
    EXPECT_EQ(taken.notes,
              "workspace snapshot: skipped 1 bulk directory (>= 50 MB staged): dataset/ (51 MB)\n");
}

TEST(SizeGuards, a_file_enters_again_once_under_the_limit_and_leaves_when_it_grows) {
    TempDir dir;
    sized_file(dir / "data.bin", 30'000'000);
    write_text(dir / "a.txt", "a");
    EXPECT_EQ(take_snapshot(dir.path()).tree, ".gitignore\na.txt");

    // Being left out once must not stick: the file is tracked again as soon as it is small enough.
    sized_file(dir / "data.bin", 1000);
    EXPECT_EQ(take_snapshot(dir.path()).tree, ".gitignore\na.txt\ndata.bin");

    sized_file(dir / "data.bin", 20'971'520);
    // A second change makes a new commit due whatever becomes of data.bin.
    write_text(dir / "a.txt", "b");
    EXPECT_EQ(take_snapshot(dir.path()).tree, ".gitignore\na.txt");
}

// The content of a file over the limit never reaches the object store, not even unreferenced.
TEST(SizeGuards, a_large_file_is_never_written_into_the_repository) {
    TempDir dir;
    write_text(dir / "notes.txt", "n");
    // Just above the file limit of 20,971,520 bytes. Random bytes do not compress, so a stored
    // copy would take about 21 MB and break the bound at the end by far. The fixed seed gives the
    // same bytes in each run.
    std::string noise(21'000'000, '\0');
    std::mt19937_64 random(7);
    for (auto& byte : noise)
        byte = static_cast<char>(random());
    // Names that a pattern would match more widely than the file itself.
    write_text(dir / "results" / "run*", noise);
    // Taken as a pattern, the name "run*" would cover this file too, yet it must stay in the
    // snapshot.
    write_text(dir / "results" / "run-small.txt", "s");
    noise = {};

    auto const taken = take_snapshot(dir.path());

    EXPECT_EQ(taken.tree, ".gitignore\nnotes.txt\nresults/run-small.txt");
    EXPECT_EQ(taken.notes, "workspace snapshot: skipped 1 file(s) >= 20 MB: results/run*\n");
    EXPECT_LT(folder_bytes(dir / ".git" / "objects"), 1'000'000u);
}

TEST(SizeGuards, staged_size_follows_links_and_counts_folders_and_dangling_links_as_zero) {
    TempDir dir;
    sized_file(dir / "big", 25'000'000);
    // The target is relative to the link's own folder, so it names the file made above.
    fs::create_symlink("big", dir / "to-big");
    fs::create_symlink("missing", dir / "dangling");
    fs::create_directory(dir / "folder");
    EXPECT_EQ(staged_size(dir.path(), "to-big"), 25'000'000u);
    EXPECT_EQ(staged_size(dir.path(), "dangling"), 0u);
    EXPECT_EQ(staged_size(dir.path(), "folder"), 0u);
    // A path that does not exist counts as zero as well, without an exception.
    EXPECT_EQ(staged_size(dir.path(), "nothing"), 0u);
}

// Content git can neither delta nor compress, as measured data is.
std::string noise_of(std::size_t size, std::uint64_t seed) {
    std::string noise(size, '\0');
    // Different seeds give different contents; with equal ones git would store a single object for
    // several files.
    std::mt19937_64 random(seed);
    for (auto& byte : noise)
        byte = static_cast<char>(random());
    return noise;
}

// Each file is under the file limit; only the folder's total reaches the bulk limit.
TEST(SizeGuards, a_bulk_folder_is_never_written_into_the_repository) {
    TempDir dir;
    write_text(dir / "notes.txt", "n");
    // Creates the repository first, so that the object store can be measured before the large
    // folder arrives.
    ASSERT_TRUE(snapshot_workspace(dir.path(), "m").value_or(false));
    auto const objects_before = folder_bytes(dir / ".git" / "objects");
    // Three times 19,000,000 is 57,000,000 bytes, or 54 MB.
    for (int file = 0; file < 3; ++file)
        write_text(dir / "data" / ("part" + std::to_string(file) + ".bin"), noise_of(19'000'000, file));
    write_text(dir / "notes.txt", "m");

    auto const taken = take_snapshot(dir.path());

    EXPECT_EQ(taken.tree, ".gitignore\nnotes.txt");
    EXPECT_EQ(taken.notes, "workspace snapshot: skipped 1 bulk directory (>= 50 MB staged): data/ (54 MB)\n");
    // The small allowance is for the new commit, its trees and the changed note. Both sizes are
    // unsigned, so a store that had shrunk would wrap round and fail here.
    EXPECT_LT(folder_bytes(dir / ".git" / "objects") - objects_before, 1'000'000u);
}

// A folder that grows past the limit loses what earlier snapshots kept of it.
TEST(SizeGuards, a_folder_that_grows_into_bulk_leaves_with_its_earlier_files) {
    TempDir dir;
    sized_file(dir / "data" / "a", 1000);
    write_text(dir / "notes.txt", "n");
    EXPECT_EQ(take_snapshot(dir.path()).tree, ".gitignore\ndata/a\nnotes.txt");

    // The folder now holds 57,001,000 bytes. The file `a` has not changed, but must leave with the
    // others.
    sized_file(dir / "data" / "b", 19'000'000);
    sized_file(dir / "data" / "c", 19'000'000);
    sized_file(dir / "data" / "d", 19'000'000);
    EXPECT_EQ(take_snapshot(dir.path()).tree, ".gitignore\nnotes.txt");
}

// The runs index is rewritten by every query; its journals and a damaged copy set aside as well.
TEST(SizeGuards, the_runs_index_never_enters_a_snapshot) {
    TempDir dir;
    write_text(dir / ".veyra" / "runs.jsonl", "{}\n");
    for (char const* name : {"runs.db-wal", "runs.db-shm", "runs.db.damaged"})
        write_text(dir / ".veyra" / name, "cache");
    // This size is over both limits, yet the snapshot must report nothing: the file is left out by
    // its name, not by a size guard.
    sized_file(dir / ".veyra" / "runs.db", 60'000'000); // not counted towards its folder either
    write_text(dir / "notes.txt", "n");

    auto const taken = take_snapshot(dir.path());
    EXPECT_EQ(taken.tree, ".gitignore\n.veyra/runs.jsonl\nnotes.txt");
    EXPECT_EQ(taken.notes, "");
}

// An index that still holds the runs index, as one staged before it was left out does, loses it.
TEST(SizeGuards, a_runs_index_left_in_the_private_index_leaves_the_next_snapshot) {
    TempDir dir;
    write_text(dir / "notes.txt", "n");
    // Sets up the repository, so that the user's index can be filled and copied below.
    take_snapshot(dir.path());
    write_text(dir / ".veyra" / "runs.db", "cache");
    // The file is forced in with `-f`, since ignore rules would otherwise keep it from being
    // added.
    git(dir.path(), {"add", "-f", "--", ".veyra/runs.db", "notes.txt"});
    // Git itself writes the entry this way; the copy then takes the place of the private index. It
    // lacks .gitignore, which the next snapshot has to bring back.
    fs::copy_file(dir / ".git" / "index", dir / ".git" / "veyra-index", fs::copy_options::overwrite_existing);

    write_text(dir / "notes.txt", "changed");
    EXPECT_EQ(take_snapshot(dir.path()).tree, ".gitignore\nnotes.txt");
}

} // namespace
} // namespace tamsu
