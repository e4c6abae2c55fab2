/*
 * Exercises the file helpers on the real file system, in temporary folders. The writers put new
 * content in a temporary file beside the target and move it into place, so the cases look at the
 * content, the mode and the names left in the folder after success, failure and kills. The rest
 * covers the making of folders, the form of temporary names and a reader with a size limit. System
 * errors are compared as text with their Linux number.
 */
#include "core/support/files.h"
#include "tests/support/kill_while_writing.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tamsu {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Sorted because directory_iterator promises no order. Hidden names are listed as well, so a
// leftover temporary file shows up in the comparisons.
std::vector<std::string> names_in(std::filesystem::path const& folder) {
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteFileAtomic, creates_missing_parent_folders) {
    TempDir dir;
    auto const target = dir / "a/b/opencode.json";
    ASSERT_TRUE(write_file_atomic(target, "{}"));
    EXPECT_EQ(read_text(target), "{}");
    EXPECT_EQ(names_in(dir / "a/b"), std::vector<std::string>{"opencode.json"});
}

TEST(WriteFileAtomic, replaces_longer_content_completely_and_leaves_no_temporary_file) {
    TempDir dir;
    auto const target = dir / "settings.txt";
    write_text(target, "a much longer old content\nwith two lines\n");
    ASSERT_TRUE(write_file_atomic(target, "new"));
    EXPECT_EQ(read_text(target), "new");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"settings.txt"});
}

TEST(WriteFileAtomic, failed_rename_keeps_the_target_and_removes_the_temporary_file) {
    TempDir dir;
    auto const target = dir / "taken";
    // A file cannot be renamed over a folder, so the write gets as far as its last step and fails
    // there, with the temporary file already made.
    std::filesystem::create_directories(target / "inside");
    auto result = write_file_atomic(target, "x");
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().text().ends_with("(os error 21)")) << result.error().text();
    EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"taken"});
}

TEST(WriteFileAtomic, fails_when_the_parent_cannot_be_created) {
    TempDir dir;
    // A regular file stands where the parent folder would have to be, which Linux answers with
    // ENOTDIR, number 20.
    write_text(dir / "file", "");
    auto result = write_file_atomic(dir / "file/child.txt", "x");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "Not a directory (os error 20)");
}

TEST(WriteFileAtomic, a_root_has_no_parent_folder) {
    auto result = write_file_atomic("/", "x");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "config path has no parent directory");
}

// Uses lstat, so a link would report its own mode and not its target's. The mask keeps the
// permission bits along with the set-user, set-group and sticky bits.
mode_t mode_of(std::filesystem::path const& file) {
    struct stat status {};
    EXPECT_EQ(::lstat(file.c_str(), &status), 0) << file;
    return status.st_mode & 07777;
}

TEST(WriteFileDurably, a_write_killed_at_any_moment_leaves_the_old_or_the_new_content_whole) {
    TempDir dir;
    auto const target = dir / "active-workspace.txt";
    // The two texts differ in length and content, so a shortened or mixed file matches neither.
    std::string const first = "/home/researcher/Documents/Tamsu/projects/first";
    std::string const second = "/home/researcher/Documents/Tamsu/sessions/2026-12-17 a longer name";
    ASSERT_TRUE(write_file_durably(target, first));
    testing::expect_whole_after_kills(
        target, [&](bool write_first) { (void)write_file_durably(target, write_first ? first : second); },
        first, second);

    // What the kills left behind is all of the one form that the start-up clears.
    for (std::string const& name : names_in(dir.path()))
        EXPECT_TRUE(name == "active-workspace.txt" || is_temporary_file_name(name)) << name;
    remove_temporary_files(dir.path());
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"active-workspace.txt"});
}

TEST(WriteFileDurably, keeps_the_mode_of_the_file_it_replaces_but_never_opens_a_private_one) {
    struct Case {
        std::optional<mode_t> existing;
        FileAccess access;
        mode_t expected;
    };
    // The mode of a new file depends on the umask, so it is set to a known value here and put back
    // after the loop: 022 leaves 0644 of 0666.
    mode_t const mask = ::umask(022);
    // Shared keeps the mode of an existing file, even a private 0600. OwnerOnly takes away the
    // bits of group and others but adds none: 0664 becomes 0600, while 0400 stays 0400.
    Case const cases[] = {
        {std::nullopt, FileAccess::Shared, 0644}, {std::nullopt, FileAccess::OwnerOnly, 0600},
        {0640, FileAccess::Shared, 0640},         {0600, FileAccess::Shared, 0600},
        {0664, FileAccess::OwnerOnly, 0600},      {0400, FileAccess::OwnerOnly, 0400},
    };
    for (Case const& test : cases) {
        TempDir dir;
        auto const target = dir / "proxy.txt";
        if (test.existing) {
            write_text(target, "old");
            // Sets the mode exactly, since a change of permissions, unlike the creation of a file,
            // is not cut by the umask.
            std::filesystem::permissions(target, static_cast<std::filesystem::perms>(*test.existing));
        }
        ASSERT_TRUE(write_file_durably(target, "new", test.access));
        EXPECT_EQ(read_text(target), "new");
        EXPECT_EQ(mode_of(target), test.expected) << std::oct << test.existing.value_or(0);
    }
    ::umask(mask);
}

// Under umask 000, as another user's session could start us: nothing we make is theirs to write.
TEST(CreateFolders, makes_each_missing_folder_writable_by_its_owner_alone_whatever_the_umask) {
    struct Case {
        FileAccess access;
        mode_t umask;
        mode_t expected;
    };
    // The umask can only take bits away: under 0 the folders still get no more than 0755 or 0700,
    // and 077 cuts the shared 0755 down to 0700.
    Case const cases[] = {
        {FileAccess::Shared, 0, 0755},
        {FileAccess::OwnerOnly, 0, 0700},
        {FileAccess::Shared, 077, 0700},
    };
    for (Case const& test : cases) {
        TempDir dir;
        std::filesystem::create_directory(dir / "there");
        std::filesystem::permissions(dir / "there", std::filesystem::perms::all);
        // The umask belongs to the whole process, so it is changed for these two calls alone and
        // put back before the assertions, which may leave the function early.
        mode_t const mask = ::umask(test.umask);
        auto const made = create_folders(dir / "there/a/b/", test.access);
        auto const written = write_file_atomic(dir / "there/c/d/file.txt", "x");
        ::umask(mask);
        ASSERT_TRUE(made) << made.error().text();
        ASSERT_TRUE(written);
        EXPECT_EQ(mode_of(dir / "there"), 0777u) << "a folder that is there keeps its mode";
        for (auto const* folder : {"there/a", "there/a/b"})
            EXPECT_EQ(mode_of(dir / folder), test.expected) << folder << " " << std::oct << test.umask;
        // write_file_atomic is given no access, and the folders it makes follow the Shared rule,
        // so they are compared in the Shared rows only.
        if (test.access == FileAccess::Shared) {
            for (auto const* folder : {"there/c", "there/c/d"})
                EXPECT_EQ(mode_of(dir / folder), test.expected) << folder << " " << std::oct << test.umask;
        }
    }
    TempDir dir;
    write_text(dir / "file", "");
    auto const blocked = create_folders(dir / "file/child");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().text(), "Not a directory (os error 20)");
    EXPECT_TRUE(create_folders(dir.path())) << "a folder that is there is no failure";
}

TEST(WriteFileDurably, replaces_a_link_and_never_writes_through_it) {
    TempDir dir;
    write_text(dir / "elsewhere.txt", "not ours");
    // Opening proxy.txt for writing would follow this link and change elsewhere.txt; a rename onto
    // the name replaces the link itself.
    std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "proxy.txt");
    ASSERT_TRUE(write_file_durably(dir / "proxy.txt", "none", FileAccess::OwnerOnly));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "proxy.txt"));
    EXPECT_EQ(read_text(dir / "proxy.txt"), "none");
    EXPECT_EQ(mode_of(dir / "proxy.txt"), 0600);
    EXPECT_EQ(read_text(dir / "elsewhere.txt"), "not ours");
}

TEST(WriteFileDurably, needs_its_folder_and_leaves_nothing_after_a_failure) {
    TempDir dir;
    // Unlike write_file_atomic, this writer does not make a missing parent. The empty listing
    // shows that neither the runtime folder nor a temporary file was left.
    auto const missing = write_file_durably(dir / "runtime/base-workspace.txt", "x");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(TemporaryFileName, is_a_hidden_name_with_sixteen_hex_digits_that_the_start_up_recognises) {
    std::string const name = temporary_file_name("proxy.txt");
    EXPECT_TRUE(name.starts_with(".proxy.txt.")) << name;
    EXPECT_TRUE(name.ends_with(".tmp")) << name;
    // For proxy.txt that is 11 + 16 + 4 = 31 characters.
    EXPECT_EQ(name.size(), std::string(".proxy.txt.").size() + 16 + 4) << name;
    // Two calls for the same target give different names, so two writers need not collide on one
    // temporary file.
    EXPECT_NE(temporary_file_name("proxy.txt"), name);
    EXPECT_TRUE(is_temporary_file_name(name));

    struct Case {
        char const* name;
        bool temporary;
    };
    // Each refused name breaks the form in one way: nothing between the dots, no leading dot,
    // upper-case digits, 15 or 17 digits, a dash for a dot, another ending, or no digits. The part
    // in the middle may itself hold dots, as .x.y. does.
    for (Case const& test : {Case{".a.0123456789abcdef.tmp", true}, Case{".x.y.fedcba9876543210.tmp", true},
                             Case{"..0123456789abcdef.tmp", false}, Case{"a.0123456789abcdef.tmp", false},
                             Case{".a.0123456789ABCDEF.tmp", false}, Case{".a.0123456789abcde.tmp", false},
                             Case{".a.0123456789abcdef0.tmp", false}, Case{".a-0123456789abcdef.tmp", false},
                             Case{".a.0123456789abcdef.txt", false}, Case{".a.tmp", false}})
        EXPECT_EQ(is_temporary_file_name(test.name), test.temporary) << test.name;
}

TEST(ReadFile, reads_bytes_and_reports_the_system_error) {
    TempDir dir;
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after the a.
    std::string const bytes("a\0b\xFF", 4);
    write_text(dir / "bin", bytes);
    EXPECT_EQ(read_file(dir / "bin").value(), bytes);
    EXPECT_EQ(read_file(dir / "missing").error().text(), "No such file or directory (os error 2)");
}

// A planted pipe, a link to an endless device and an oversized file each answer an error that
// names the file, at once, instead of a reader that waits or fills the memory.
TEST(ReadFile, refuses_pipes_devices_and_files_over_the_limit) {
    TempDir dir;
    // Opening a pipe for reading normally blocks until a writer comes, so a reader that did so
    // would hang the test here.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    // 101 and 100 bytes lie on either side of the limit, which still admits a file of exactly 100.
    write_text(dir / "big", std::string(101, 'x'));
    write_text(dir / "fits", std::string(100, 'x'));
    struct Case {
        char const* name;
        char const* error;
    };
    for (Case const& test : {Case{"fifo", " is not a regular file"}, Case{"zero", " is not a regular file"},
                             Case{"big", " is larger than 100 bytes"}}) {
        auto const answer = read_file(dir / test.name, 100);
        ASSERT_FALSE(answer.has_value()) << test.name;
        EXPECT_EQ(answer.error().text(), (dir / test.name).string() + test.error);
    }
    EXPECT_EQ(read_file(dir / "fits", 100).value().size(), 100u);
    // A folder is answered with the system's own error, without the path that the refusals above
    // begin with.
    EXPECT_EQ(read_file(dir.path(), 100).error().text(), "Is a directory (os error 21)");
}

} // namespace
} // namespace tamsu
