/*
 * Covers what is prepared before a kernel starts: the bridge script on disk, the name of the file
 * an R kernel reads its cells from, the search for an R front end and the environment handed to R.
 * No kernel is started. The script tests look at the file's inode and times, and the locale tests
 * build their own environments, so the result does not depend on the locale of the machine.
 */
#include "core/kernels/kernel_spawn.h"
#include "core/support/files.h"
#include "core/support/unique_fd.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tamsu {
namespace {

// A kernel that opened the script before it changed reads the old one whole, never half of the
// new; an unchanged script is left as it is.
TEST(KernelSpawn, a_bridge_script_is_replaced_whole_and_only_when_its_text_changed) {
    testing::TempDir dir;
    auto const env = new_app_env(dir / "data", dir / "resources", std::nullopt, "1.0.0");
    auto const path = MUST(write_bridge_script(*env, "bridge.py", "first"));
    struct stat first {};
    ASSERT_EQ(::stat(path.c_str(), &first), 0);
    // This descriptor stays tied to the file as it was opened. It can still read "first" at the
    // end only if the new text went into another file that took over the name; writing in place
    // would change what it reads.
    UniqueFd const reading(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(reading);

    EXPECT_EQ(MUST(write_bridge_script(*env, "bridge.py", "first")), path);
    struct stat again {};
    ASSERT_EQ(::stat(path.c_str(), &again), 0);
    // The same inode rules out a replacement, and the same modification time rules out a rewrite
    // in place.
    EXPECT_EQ(again.st_ino, first.st_ino);
    EXPECT_EQ(again.st_mtim.tv_nsec, first.st_mtim.tv_nsec);

    (void)MUST(write_bridge_script(*env, "bridge.py", "second, longer"));
    EXPECT_EQ(MUST(read_descriptor(reading.get())), "first");
    EXPECT_EQ(MUST(read_file(path)), "second, longer");
}

TEST(KernelSpawn, an_r_kernel_reads_its_cells_from_a_file_named_by_its_key) {
    // A key can hold colons and the slashes of a path, which do not suit a file name, so the name
    // carries hexadecimal digits instead. The exact value is pinned, so a changed derivation shows
    // up here.
    EXPECT_EQ(r_cell_file_name("r:@workspace"), "r_cell_8dcbb2cdad769f26.R");
}

TEST(KernelSpawn, without_a_working_r_front_end_the_start_says_how_to_get_one) {
    testing::TempDir dir;
    // One candidate is a path and the other a bare name to be looked up; both are missing.
    std::vector<std::string> const candidates = {(dir / "missing/Rscript").string(), "tamsu-no-such-rscript"};
    auto const found = find_r_front_end(candidates);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().text(), "no R found \u2014 install R (r-project.org) to run R notebooks");
}

TEST(KernelSpawn, r_kernels_get_a_utf8_locale_when_ours_is_not_one) {
    struct Case {
        std::vector<std::pair<char const*, char const*>> ours;
        bool utf8;
        std::vector<std::pair<char const*, char const*>> child;
    };
    // LC_ALL outranks LC_CTYPE, which outranks LANG, and an empty LC_ALL counts as unset. So
    // LANG=en_US.UTF-8 with LC_ALL=C is not UTF-8, and both become C.UTF-8 for the child. With
    // LANG=C, an empty LC_ALL and LC_CTYPE=C.UTF-8 the locale already is UTF-8, and nothing is
    // changed.
    Case const cases[] = {
        {{{"LANG", "en_US.UTF-8"}}, true, {{"LANG", "en_US.UTF-8"}}},
        {{{"LANG", "de_DE.utf8"}}, true, {{"LANG", "de_DE.utf8"}}},
        {{{"LANG", "C"}}, false, {{"LANG", "C.UTF-8"}}},
        {{}, false, {{"LANG", "C.UTF-8"}}},
        {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "C"}}, false, {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}}},
        {{{"LANG", "C"}, {"LC_ALL", ""}, {"LC_CTYPE", "C.UTF-8"}}, true, {{"LANG", "C"}, {"LC_ALL", ""}}},
        {{{"LC_CTYPE", "POSIX"}}, false, {{"LANG", "C.UTF-8"}, {"LC_CTYPE", "C.UTF-8"}}},
    };
    for (auto const& [ours, utf8, child] : cases) {
        platform::Environment environment;
        for (auto const& [name, value] : ours)
            environment.set(name, value);
        EXPECT_EQ(has_utf8_locale(environment), utf8) << ours.size();
        auto const given = r_kernel_environment(environment, "/usr/bin");
        EXPECT_EQ(given.get("PATH"), "/usr/bin");
        for (auto const& [name, value] : child)
            EXPECT_EQ(given.get(name), value) << name;
    }
}

} // namespace
} // namespace tamsu
