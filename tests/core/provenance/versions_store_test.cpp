/*
 * Exercises the naming, saving, pruning and reading back of per-version file copies under
 * .veyra/versions. A source file is written into a temporary workspace and saved as a copy, and
 * the resulting snapshot (path, size and hash) goes into a provenance record. Loading and
 * comparing start from that record, so those checks need a save and a record first, while saving
 * and pruning are checked on the folder alone. Refusals count as much as successes, since a copy
 * may neither replace older bytes nor follow a link.
 */
#include "core/provenance/provenance_log_file.h"
#include "core/provenance/provenance_record.h"
#include "core/provenance/versions_store.h"
#include "core/support/hashing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <thread>

namespace tamsu {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

TEST(SavedVersionPath, names_copies_by_path_and_version) {
    struct Case {
        char const* path;
        std::uint32_t version;
        char const* copy;
    };
    // The version goes in front of the last extension, so data.tar.gz at version 12 becomes
    // data.tar.v12.gz. A dot in a folder name (v1.2/README) or at the start of a name (.bashrc)
    // begins no extension, and there the version goes at the end. A bare trailing dot does count,
    // and is kept behind the version.
    Case const cases[] = {
        {"data/run1/results.csv", 3, ".veyra/versions/data/run1/results.v3.csv"},
        {"Makefile", 1, ".veyra/versions/Makefile.v1"},
        {"archive/data.tar.gz", 12, ".veyra/versions/archive/data.tar.v12.gz"},
        {"v1.2/README", 2, ".veyra/versions/v1.2/README.v2"},
        {"file.", 1, ".veyra/versions/file.v1."},
        {".bashrc", 1, ".veyra/versions/.bashrc.v1"},
    };
    for (auto const& test : cases)
        EXPECT_EQ(saved_version_path(test.path, test.version), test.copy) << test.path;
}

class VersionsStore : public ::testing::Test {
  protected:
    std::filesystem::path file(std::string const& relative, std::string const& content) {
        write_text(workspace / relative, content);
        return workspace / relative;
    }

    // Appends a record that points at the version's copy, as recording does.
    void record(std::string const& path, std::uint32_t version, std::optional<VersionSnapshot> snapshot) {
        ProvenanceRecord record;
        record.path = path;
        record.version = version;
        record.tool = "t";
        record.snapshot = std::move(snapshot);
        ASSERT_TRUE(make_provenance_dir(workspace));
        ASSERT_TRUE(append_provenance_lines(workspace, provenance_record_json(record) + "\n"));
    }

    // Members are built in declaration order, and workspace takes its value from dir, so dir has
    // to stay first.
    TempDir dir;
    std::filesystem::path workspace = dir / "ws";
};

TEST_F(VersionsStore, copies_files_up_to_the_smaller_limit_and_nothing_hidden) {
    // The limit is inclusive: a file of exactly the limit is copied, one byte more is refused.
    file("big/exact.bin", std::string(saved_copy_limit, 'a'));
    file("big/over.bin", std::string(saved_copy_limit + 1, 'a'));
    file("small.txt", std::string(1000, 'b'));
    file("small2.txt", std::string(1001, 'b'));
    EXPECT_TRUE(save_version_snapshot(workspace, "big/exact.bin", 1, saved_copy_limit));
    EXPECT_FALSE(save_version_snapshot(workspace, "big/over.bin", 1, saved_copy_limit));
    EXPECT_TRUE(save_version_snapshot(workspace, "small.txt", 1, 1000));
    EXPECT_FALSE(save_version_snapshot(workspace, "small2.txt", 1, 1000));

    // A leading dot refuses the file wherever it stands in the path: on the file, on the first
    // folder or on one in between. A dot inside a name, as in a.b/c below, does not.
    for (char const* hidden : {"notes/.env", ".hidden/a.txt", "a/.cache/b", ".bashrc"}) {
        file(hidden, "secret");
        EXPECT_FALSE(save_version_snapshot(workspace, hidden, 1, saved_copy_limit)) << hidden;
    }
    file("a.b/c", "x");
    auto const snapshot = save_version_snapshot(workspace, "a.b/c", 1, saved_copy_limit);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->path, ".veyra/versions/a.b/c.v1");
    EXPECT_EQ(snapshot->size, 1u);
    EXPECT_EQ(snapshot->hash, sha256_file_hash("x"));
    EXPECT_EQ(read_text(workspace / snapshot->path), "x");
}

TEST_F(VersionsStore, reuses_an_identical_copy_and_refuses_a_different_one_or_a_link) {
    file("r.txt", "same");
    write_text(workspace / ".veyra/versions/r.v4.txt", "same");
    EXPECT_TRUE(save_version_snapshot(workspace, "r.txt", 4, saved_copy_limit));
    // Version 5 is already taken by other bytes, so saving fails and leaves them as they were; an
    // identical copy, as for version 4, counts as saved.
    write_text(workspace / ".veyra/versions/r.v5.txt", "other");
    EXPECT_FALSE(save_version_snapshot(workspace, "r.txt", 5, saved_copy_limit));
    EXPECT_EQ(read_text(workspace / ".veyra/versions/r.v5.txt"), "other");

    // A link planted where the copy goes is never written through.
    write_text(dir / "outside.txt", "untouched");
    std::filesystem::create_symlink(dir / "outside.txt", workspace / ".veyra/versions/r.v6.txt");
    EXPECT_FALSE(save_version_snapshot(workspace, "r.txt", 6, saved_copy_limit));
    EXPECT_EQ(read_text(dir / "outside.txt"), "untouched");

    // Nor is a folder link planted on the copy's way, even one that leads back inside: the copy
    // would land among the user's own files.
    file("d/e/s.txt", "saved");
    std::filesystem::create_directories(workspace / ".veyra/versions/d");
    std::filesystem::create_directory_symlink(workspace / "d", workspace / ".veyra/versions/d/e");
    EXPECT_FALSE(save_version_snapshot(workspace, "d/e/s.txt", 1, saved_copy_limit));
    // The copy's path d/e/s.v1.txt would pass through the link into the user's folder d, which is
    // why the stray file is looked for there.
    EXPECT_FALSE(std::filesystem::exists(workspace / "d/s.v1.txt"));

    // A recorded name that is itself a link gets no copy.
    std::filesystem::create_symlink(workspace / "r.txt", workspace / "alias.txt");
    EXPECT_FALSE(save_version_snapshot(workspace, "alias.txt", 1, saved_copy_limit));
}

TEST_F(VersionsStore, a_copy_keeps_the_permission_bits_of_its_source) {
    for (auto const mode : {0600, 0640, 0755}) {
        // std::to_string prints in decimal, so mode 0600 gives the name f384.txt.
        std::string const name = "f" + std::to_string(mode) + ".txt";
        std::filesystem::permissions(file(name, "secret"), static_cast<std::filesystem::perms>(mode));
        auto const snapshot = save_version_snapshot(workspace, name, 1, saved_copy_limit);
        ASSERT_TRUE(snapshot) << name;
        auto const copied = std::filesystem::status(workspace / snapshot->path).permissions();
        EXPECT_EQ(static_cast<int>(copied & std::filesystem::perms::mask), mode) << name;
    }
}

TEST_F(VersionsStore, prunes_oldest_then_smallest_until_within_budget) {
    auto const copies = workspace / ".veyra/versions";
    // One reading of the clock serves all the files, so two with the same age get exactly equal
    // times.
    auto const now = std::filesystem::file_time_type::clock::now();
    auto const stamp = [&](char const* name, std::size_t size, int age_seconds) {
        write_text(copies / name, std::string(size, 'x'));
        std::filesystem::last_write_time(copies / name, now - std::chrono::seconds(age_seconds));
    };
    stamp("old.v1", 40, 300);
    stamp("tie_big.v1", 30, 200);
    stamp("sub/tie_small.v1", 20, 200);
    stamp("new.v1", 10, 100);
    std::filesystem::create_symlink(dir / "nowhere", copies / "link.v1");

    prune_versions_store(workspace, 100);
    EXPECT_TRUE(std::filesystem::exists(copies / "old.v1")) << "100 bytes fit the budget";

    // From 100 bytes, dropping old.v1 leaves 60, still over 55. The two files aged 200 come next,
    // and dropping the 20-byte one leaves 40, so pruning stops before tie_big.v1.
    prune_versions_store(workspace, 55);
    EXPECT_FALSE(std::filesystem::exists(copies / "old.v1"));
    EXPECT_FALSE(std::filesystem::exists(copies / "sub/tie_small.v1")) << "equal age: the smaller goes first";
    EXPECT_TRUE(std::filesystem::exists(copies / "tie_big.v1"));
    EXPECT_TRUE(std::filesystem::exists(copies / "new.v1"));
    // The link leads nowhere, and exists() follows links and would answer false, so the link
    // itself is asked for.
    EXPECT_TRUE(std::filesystem::is_symlink(copies / "link.v1"));
}

TEST_F(VersionsStore, loads_and_compares_only_intact_copies_of_the_record) {
    file("d/f.txt", "v1 bytes");
    auto const snapshot = save_version_snapshot(workspace, "d/f.txt", 1, saved_copy_limit);
    ASSERT_TRUE(snapshot);
    record("d/f.txt", 1, snapshot);
    record("d/f.txt", 2, std::nullopt);
    // Size and hash match a real copy, but the path belongs to version 1, and a record has to name
    // its own version's copy.
    record("d/f.txt", 3, VersionSnapshot{".veyra/versions/d/f.v1.txt", snapshot->size, snapshot->hash});
    // The path is the right one here, but the size is a byte over the limit. The answer is about
    // the record, not about the copy, which does not exist.
    record("d/f.txt", 4, VersionSnapshot{".veyra/versions/d/f.v4.txt", saved_copy_limit + 1, "x"});

    auto load = [&](std::string const& path, std::uint32_t version) {
        auto const loaded = load_saved_version(workspace, path, version);
        return loaded ? *loaded : loaded.error().text();
    };
    EXPECT_EQ(load("d/f.txt", 1), "v1 bytes");
    EXPECT_EQ(load("d\\f.txt", 1), "v1 bytes");
    EXPECT_EQ(load("d/f.txt", 2), "saved version unavailable");
    EXPECT_EQ(load("d/f.txt", 3), "invalid saved version");
    EXPECT_EQ(load("d/f.txt", 4), "invalid saved version");
    EXPECT_EQ(load("d/f.txt", 7), "version not found");
    EXPECT_EQ(load("../f.txt", 1), "path must stay inside the workspace");

    auto compare = [&] {
        auto const same = compare_saved_version(workspace, "d/f.txt", 1);
        return same ? (*same ? "same" : "different") : same.error().text();
    };
    EXPECT_EQ(compare(), "same");
    // As long as the saved text, eight bytes, so the sizes agree and the contents decide.
    file("d/f.txt", "changed!");
    EXPECT_EQ(compare(), "different");
    file("d/f.txt", std::string(saved_copy_limit + 1, 'z'));
    EXPECT_EQ(compare(), "current file unavailable or too large");
    std::filesystem::remove(workspace / "d/f.txt");
    EXPECT_EQ(compare(), "file not found");

    // Again eight bytes: the size still fits the record, and the hash gives the change away.
    write_text(workspace / snapshot->path, "v1 BYTES");
    EXPECT_EQ(load("d/f.txt", 1), "saved version changed");
    std::filesystem::remove(workspace / snapshot->path);
    EXPECT_EQ(load("d/f.txt", 1), "saved version unavailable");
}

} // namespace
} // namespace tamsu
