/*
 * Pins how a conversation name becomes a file stem and how an export takes a free name in a chosen
 * folder. The stem cases are plain strings, while the export cases use a temporary folder whose
 * planted files decide which number comes next. An export answers with the full path it wrote or
 * with an error text.
 */
#include "core/workspace/export_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

TEST(ExportFileStem, makes_a_safe_file_name_from_a_conversation_name) {
    // With 79 letters, ".b" makes 81 characters; the cut to 80 leaves the dot last and the stem
    // keeps it, so trailing dots go before the cut, not after.
    std::string const eighty(79, 'a');
    struct Case {
        std::string name;
        std::string stem;
    };
    std::vector<Case> const cases = {
        {"  Report: Q1/Q2?  ", "Report- Q1-Q2-"},
        {"notes...", "notes"},
        {"...", "conversation"},
        {" \t ", "-"},
        {"   ", "conversation"},
        {"", "conversation"},
        {"summary\n", "summary-"},
        {"a\tb\x7f"
         "c\xc2\x85",
         "a-b-c-"},
        {".hidden", ".hidden"},
        {"CON", "CON-"},
        {"lpt3", "lpt3-"},
        {"CON.txt", "CON.txt"},
        {"COM10", "COM10"},
        {"COM0", "COM0"},
        {eighty + ".b", eighty + "."},
        {std::string(81, 'x'), std::string(80, 'x')},
        {"Überblick — Ergebnisse", "Überblick — Ergebnisse"},
        {std::string(80, 'e') + "\xc3\xa9", std::string(80, 'e')},
    };
    for (Case const& item : cases)
        EXPECT_EQ(export_file_stem(item.name), item.stem) << item.name;
}

TEST(ExportConversationFile, numbers_the_name_instead_of_replacing_a_file) {
    TempDir dir;
    write_text(dir / "Notes.md", "old");
    write_text(dir / "Notes (2).md", "older");
    auto const written = export_conversation_file(dir.path().string(), "Notes", "# new\r\n");
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(*written, (dir / "Notes (3).md").string());
    EXPECT_EQ(read_text(dir / "Notes (3).md"), "# new\r\n");
    EXPECT_EQ(read_text(dir / "Notes.md"), "old");

    auto const with_slash = export_conversation_file(dir.path().string() + "/", "Fresh", "x");
    ASSERT_TRUE(with_slash);
    EXPECT_EQ(*with_slash, (dir / "Fresh.md").string());
}

TEST(ExportConversationFile, refuses_what_is_no_folder_and_stops_after_998_names) {
    TempDir dir;
    write_text(dir / "file.txt", "x");
    // The empty string must be refused like the others and not be taken for the current directory.
    for (std::string const& directory :
         {(dir / "file.txt").string(), (dir / "missing").string(), std::string()})
        EXPECT_EQ(export_conversation_file(directory, "n", "x").error().text(),
                  directory + " is not a folder");

    write_text(dir / "full" / "n.md", "");
    // "n.md" and the numbers 2 to 998 make 998 names. "n (999).md" is still free here, yet the
    // export gives up.
    for (int number = 2; number <= 998; ++number)
        write_text(dir / "full" / ("n (" + std::to_string(number) + ").md"), "");
    EXPECT_EQ(export_conversation_file((dir / "full").string(), "n", "x").error().text(),
              "too many files with that name");
}

} // namespace
} // namespace tamsu
