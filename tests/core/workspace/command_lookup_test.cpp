/*
 * Checks how program names are resolved against PATH. probe_with_extensions is given the PATH
 * value as an argument and answers with the path of the first runnable match, while find_on_path
 * reads PATH from the environment and keeps those names of a list that can be found. Small scripts
 * in temporary folders, some without execute permission, play the programs.
 */
#include "core/workspace/command_lookup.h"
#include "tests/support/env_override.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The permissions replace the mode of the file just written, so it has to exist first. Passing
// only read and write makes a file that is found but cannot be run.
void make_program(fs::path const& path, fs::perms perms = fs::perms::owner_all) {
    testing::write_text(path, "#!/bin/sh\n");
    fs::permissions(path, perms);
}

TEST(ProbeWithExtensions, finds_a_runnable_file_by_name_or_by_path) {
    TempDir dir;
    make_program(dir / "first" / "tool");
    make_program(dir / "second" / "tool");
    make_program(dir / "second" / "only-second");
    make_program(dir / "first" / "plain", fs::perms::owner_read | fs::perms::owner_write);
    make_program(dir / "second" / "plain");
    make_program(dir / "first" / "tool.exe");
    fs::create_directories(dir / "first" / "folder");
    fs::create_symlink(dir / "second" / "tool", dir / "first" / "linked");
    std::string const first = (dir / "first").string();
    std::string const second = (dir / "second").string();
    // Empty entries at the start, in the middle and at the end must neither stop the search nor
    // hide the folders after them.
    std::string const both = "::" + first + "::" + second + ":";

    struct Case {
        std::string name;
        // No value means that PATH is unset, an empty string that it is set to nothing; a bare
        // name is found in neither case.
        std::optional<std::string> path_value;
        std::optional<fs::path> expected;
    };
    // The earlier folder wins when both hold a name. A folder is no match even if its mode lets it
    // be entered, and a symbolic link is answered by its own path, not by that of its target.
    Case const cases[] = {
        {"tool", both, dir / "first" / "tool"},
        {"only-second", both, dir / "second" / "only-second"},
        // Without execute permission a file is passed over for the next folder's.
        {"plain", both, dir / "second" / "plain"},
        {"folder", both, std::nullopt},
        {"linked", both, dir / "first" / "linked"},
        // No extension is tried on this system.
        {"tool.exe", second, std::nullopt},
        {"missing", both, std::nullopt},
        {"tool", std::nullopt, std::nullopt},
        {"tool", "", std::nullopt},
        {"", both, std::nullopt},
        // A name with a folder in it is that file or nothing, wherever PATH points.
        {(dir / "second" / "tool").native(), first, dir / "second" / "tool"},
        {(dir / "first" / "plain").native(), both, std::nullopt},
        {(dir / "first" / "folder").native(), both, std::nullopt},
        {"first/tool", both, std::nullopt},
    };
    for (Case const& c : cases) {
        std::optional<std::string_view> const path_value =
            c.path_value ? std::optional<std::string_view>(*c.path_value) : std::nullopt;
        EXPECT_EQ(probe_with_extensions(c.name, path_value), c.expected)
            << c.name << " in " << c.path_value.value_or("(none)");
    }
}

TEST(FindOnPath, answers_the_found_names_unchanged_in_their_order) {
    TempDir dir;
    make_program(dir / "bin" / "alpha");
    make_program(dir / "bin" / "beta");
    // beta is asked for twice and must be answered twice: the result is a filtered list, not a
    // set.
    std::vector<std::string> const names = {"beta", "missing", "alpha", "beta",
                                            (dir / "bin" / "alpha").string()};
    {
        // The inner block ends this override before the next one begins, so the two never overlap.
        testing::EnvOverride const path("PATH", (dir / "bin").string());
        EXPECT_EQ(find_on_path(names),
                  (std::vector<std::string>{"beta", "alpha", "beta", (dir / "bin" / "alpha").string()}));
    }
    // With PATH unset the bare names drop out, but a name that contains a folder needs no search
    // and stays.
    testing::EnvOverride const unset("PATH", std::nullopt);
    EXPECT_EQ(find_on_path(names), std::vector<std::string>{(dir / "bin" / "alpha").string()});
}

} // namespace
} // namespace tamsu
