/*
 * Checks which file or folder a path printed as text leads to, given a home folder and perhaps a
 * working folder, and how the result is written as JSON. One small tree serves all the cases, with
 * a real file outside the home folder, so that a refusal there cannot come from a missing file.
 */
#include "core/workspace/printed_paths.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::TempDir;
using testing::write_text;

std::string located_text(std::optional<LocatedPath> const& located) {
    return located ? located->rel + (located->is_dir ? " (folder)" : "") : "none";
}

TEST(LocatePath, names_what_a_printed_path_finds_inside_the_home_folder) {
    TempDir dir;
    auto const home = dir / "home";
    write_text(home / "proj" / "out" / "fig.png", "png");
    // With this file, "~" gives a different answer by working folder: without one it means the
    // home folder itself and finds nothing, with the home folder as cwd it finds the file.
    write_text(home / "~", "a file named tilde");
    write_text(dir / "elsewhere.txt", "outside");
    std::filesystem::create_directories(home / "proj" / "data");
    std::filesystem::create_directory_symlink(home / "proj" / "data", home / "data-link");
    std::string const home_text = home.string();
    std::string const cwd = (home / "proj").string();

    struct Case {
        std::string text;
        std::optional<std::string> cwd;
        std::string expected;
    };
    // Results are relative to the home folder with links resolved, so "data-link" gives
    // "proj/data". The last text is built with its length of 8, because without it the string
    // would end at the zero byte and become "~/proj", which is found.
    std::vector<Case> const cases = {
        {"~/proj/out/fig.png", std::nullopt, "proj/out/fig.png"},
        {"~/", std::nullopt, "none"},
        {"~/proj", std::nullopt, "proj (folder)"},
        {"~", std::nullopt, "none"},
        {"~", home_text, "~"},
        {home_text + "/proj/out/fig.png", std::nullopt, "proj/out/fig.png"},
        {home_text + "/proj/missing.png", std::nullopt, "none"},
        {home_text, std::nullopt, "none"},
        {(dir / "elsewhere.txt").string(), std::nullopt, "none"},
        {"out/fig.png", std::nullopt, "none"},
        {"out/fig.png", "proj", "none"},
        {"out/fig.png", cwd, "proj/out/fig.png"},
        {"./out/../out/fig.png", cwd, "proj/out/fig.png"},
        {"../../elsewhere.txt", cwd, "none"},
        {"data-link", home_text, "proj/data (folder)"},
        {std::string("~/proj\0x", 8), std::nullopt, "none"},
    };
    for (Case const& item : cases)
        EXPECT_EQ(located_text(locate_path(home, item.text, item.cwd)), item.expected)
            << item.text << " in " << item.cwd.value_or("(none)");
}

TEST(LocatePath, the_json_key_of_the_folder_flag_is_snake_case) {
    EXPECT_EQ(to_compact_json(to_json(LocatedPath{"a/b", true})), R"({"rel":"a/b","is_dir":true})");
}

} // namespace
} // namespace tamsu
