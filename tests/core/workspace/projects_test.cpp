/*
 * Exercises reading and writing of a project's JSON record, kept at .veyra/project.json inside the
 * project folder, and the commands built on it. The first tests call read_project_meta and
 * write_project_meta directly on folders in a temporary directory, so they pin down the accepted
 * grammar and the exact bytes written. The ProjectCommands tests go through the command harness
 * instead: they lay records out under the base folder, call a command, then check either its
 * answer or the record on disk. What the reader refuses also decides what the commands can see,
 * because an unreadable record is neither listed nor found by its id.
 */
#include "core/workspace/projects.h"
#include "tests/core/workspace/workspace_env.h"
#include "tests/support/command_harness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::WorkspaceEnv;

// The text in rest is spliced in just before the closing brace, so it must start with a comma:
// record("p1", "A", R"(,"pinned":true)") gives one object with five keys. Nothing is escaped, so
// an id or name holding a quote or backslash would break the JSON. Raw bytes pass through too,
// which is how a case below gets an invalid UTF-8 name.
std::string record(std::string_view id, std::string_view name, std::string_view rest = "") {
    return R"({"id":")" + std::string(id) + R"(","name":")" + std::string(name) +
           R"(","createdAt":1700000000000,"version":1)" + std::string(rest) + "}";
}

// Each case is one complete file text. The reader has to take it as exactly one record or give no
// value at all; it never answers with a half-filled record.
TEST(ReadProjectMeta, accepts_only_exactly_one_well_typed_record) {
    testing::TempDir dir;
    struct Case {
        std::string text;
        bool readable;
    };
    // The required keys are id, name, createdAt and version; the others may be missing or null,
    // and unknown keys are ignored. The number limits are those of unsigned 64 and 32 bits:
    // createdAt 18446744073709551615 and version 4294967295 are read, while one more in either
    // place is refused. A number written as 1.0 or 1e3 is refused although its value is whole. A
    // repeated known key, a byte order mark, text after the object and the array form are refused
    // as well.
    Case const cases[] = {
        {record("p1", "A"), true},
        {record("p1", "A", R"(,"pinned":null,"description":null,"sourcePath":null,"importedFrom":null)"),
         true},
        {record("p1", "A", R"(,"extra":{"nested":[1,2]})"), true},
        {"\r\n\t " + record("p1", "A") + " \r\n\t", true},
        {R"({"id":"p1","name":"A","createdAt":18446744073709551615,"version":4294967295})", true},
        {R"({"id":"p1","name":"A","createdAt":1})", false},
        {R"({"id":"p1","name":"A","version":1})", false},
        {R"({"name":"A","createdAt":1,"version":1})", false},
        {R"({"id":"p1","createdAt":1,"version":1})", false},
        {record("p1", "A", R"(,"id":"p2")"), false},
        {record("p1", "A", R"(,"pinned":true,"pinned":false)"), false},
        {"\xEF\xBB\xBF" + record("p1", "A"), false},
        {R"({"id":"p1","name":"A","createdAt":-1,"version":1})", false},
        {R"({"id":"p1","name":"A","createdAt":1.0,"version":1})", false},
        {R"({"id":"p1","name":"A","createdAt":1e3,"version":1})", false},
        {R"({"id":"p1","name":"A","createdAt":18446744073709551616,"version":1})", false},
        {R"({"id":"p1","name":"A","createdAt":1,"version":4294967296})", false},
        {R"({"id":1,"name":"A","createdAt":1,"version":1})", false},
        {record("p1", "A", R"(,"pinned":"true")"), false},
        {record("p1", "A", R"(,"description":7)"), false},
        {record("p1", "A") + " x", false},
        {record("p1", "A") + record("p2", "B"), false},
        {R"(["p1","A",null,1,1])", false},
        {record("p1", "caf\xE9"), false},
        {"", false},
    };
    // All cases share the folder "p", so each write has to replace the text of the case before it.
    // The text is printed on failure because the cases have no names.
    for (Case const& c : cases) {
        WorkspaceEnv::write_record(dir / "p", c.text);
        EXPECT_EQ(read_project_meta(dir / "p").has_value(), c.readable) << c.text;
    }
}

TEST(ReadProjectMeta, reads_every_field) {
    testing::TempDir dir;
    // The keys stand in a different order from the one the writer uses, so a reader that relied on
    // position would fail here.
    WorkspaceEnv::write_record(dir / "p",
                               R"({"pinned":false,"importedFrom":"/from","sourcePath":"/src","version":3,)"
                               R"("createdAt":42,"description":"d","name":"N","id":"i"})");
    auto const meta = read_project_meta(dir / "p");
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->id, "i");
    EXPECT_EQ(meta->name, "N");
    EXPECT_EQ(meta->description, "d");
    EXPECT_EQ(meta->created_at, 42u);
    EXPECT_EQ(meta->version, 3u);
    EXPECT_EQ(meta->source_path, "/src");
    EXPECT_EQ(meta->imported_from, "/from");
    // An empty optional does not compare equal to false, so this also proves that a stored false
    // is kept apart from a missing key.
    EXPECT_EQ(meta->pinned, false);
}

TEST(WriteProjectMeta, writes_the_fields_in_order_pretty_printed_without_a_final_line_end) {
    testing::TempDir dir;
    // The name mixes characters that JSON must escape with ones that may stay raw. In the expected
    // text the quote, backslash, tab and byte 0x01 are escaped, while the two bytes of the
    // accented letter and 0x7F are written as they are.
    ProjectMeta const full{"0123456789abcdef",
                           "Caf\xC3\xA9 \"q\" \\ \t\x01\x7F",
                           "d\n",
                           1700000000000,
                           1,
                           "/src",
                           "/from",
                           true};
    // Neither "new" nor "new/p" exists yet, so the writer has to create the project folder as well
    // as .veyra inside it.
    ASSERT_TRUE(write_project_meta(dir / "new/p", full));
    EXPECT_EQ(testing::read_text(dir / "new/p/.veyra/project.json"),
              "{\n"
              "  \"id\": \"0123456789abcdef\",\n"
              "  \"name\": \"Caf\xC3\xA9 \\\"q\\\" \\\\ \\t\\u0001\x7F\",\n"
              "  \"description\": \"d\\n\",\n"
              "  \"createdAt\": 1700000000000,\n"
              "  \"version\": 1,\n"
              "  \"sourcePath\": \"/src\",\n"
              "  \"importedFrom\": \"/from\",\n"
              "  \"pinned\": true\n"
              "}");
    // Empty optionals leave their keys out instead of writing null. A createdAt of 0 is still
    // written, since zero is a value and not an absence.
    ProjectMeta const bare{"i", "n", std::nullopt, 0, 1, std::nullopt, std::nullopt, std::nullopt};
    ASSERT_TRUE(write_project_meta(dir / "p", bare));
    EXPECT_EQ(testing::read_text(dir / "p/.veyra/project.json"),
              "{\n  \"id\": \"i\",\n  \"name\": \"n\",\n  \"createdAt\": 0,\n  \"version\": 1\n}");
}

TEST(WriteProjectMeta, replaces_the_record_whole_instead_of_writing_into_it) {
    testing::TempDir dir;
    WorkspaceEnv::write_record(dir / "p", record("p1", "Old"));
    fs::path const file = dir / "p/.veyra/project.json";
    // A second name for the old file keeps seeing the old bytes only if the new record went to
    // a new file that was renamed into place.
    fs::create_hard_link(file, dir / "old-record");
    // The record is written back with its own values, so the name alone could not show whether
    // anything was written. The hard link and the count of entries below are what tell the ways of
    // writing apart.
    ASSERT_TRUE(write_project_meta(dir / "p", *read_project_meta(dir / "p")));
    EXPECT_EQ(testing::read_text(dir / "old-record"), record("p1", "Old"));
    EXPECT_EQ(read_project_meta(dir / "p")->name, "Old");
    // A single entry means that the temporary file used for the replacement is gone once the write
    // has succeeded.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "p/.veyra"), fs::directory_iterator()), 1);
}

TEST(WriteProjectMeta, reports_the_systems_error) {
    testing::TempDir dir;
    // A regular file where the folder belongs makes it impossible to create anything below it. The
    // test expects the system's own wording and number, so the error must be passed on without a
    // prefix.
    testing::write_text(dir / "p", "a file where the project folder should be");
    auto const written = write_project_meta(dir / "p", {"i", "n", {}, 0, 1, {}, {}, {}});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text(), "Not a directory (os error 20)");
}

// Projects in the base folder's projects folder and directly in the base folder, listed and
// changed through the commands.
class ProjectCommands : public ::testing::Test {
  protected:
    std::string list() { return to_compact_json(harness.call("list_projects").value()); }
    // Every name is followed by a comma, the last one included, so an expected string ends in a
    // comma and an empty listing gives an empty string.
    std::string names() {
        std::string joined;
        Json const entries = harness.call("list_projects").value();
        for (auto const& entry : entries)
            joined += entry["name"].get<std::string>() + ",";
        return joined;
    }
    std::string file(std::string_view folder) {
        return testing::read_text(base / folder / ".veyra/project.json");
    }

    testing::CommandHarness harness;
    // Built from harness, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    fs::path const base = harness.root() / "Documents/Tamsu";
};

// The order compares lower-cased names by their bytes, not by the rules of a language. "alpha" and
// "Alpha" are therefore equal, and the accented name comes after "Zeta" because its first byte,
// 0xC3, is greater than that of "z". The listing still shows each name as it was stored.
TEST_F(ProjectCommands, are_sorted_by_lower_cased_name_keeping_the_listing_order_of_equals) {
    ASSERT_EQ(list(), "[]");
    WorkspaceEnv::write_record(base / "projects/one", record("1", "alpha"));
    WorkspaceEnv::write_record(base / "projects/two", record("2", "Beta"));
    WorkspaceEnv::write_record(base / "projects/three", record("3", "alphabet"));
    WorkspaceEnv::write_record(base / "projects/four", record("4", "Zeta"));
    WorkspaceEnv::write_record(base / "projects/five", record("5", "\xC3\x89mile"));
    WorkspaceEnv::write_record(base / "in-base", record("6", "Alpha"));
    // Lower-cased, a final capital sigma takes its final form and sorts before a medial sigma.
    WorkspaceEnv::write_record(base / "projects/six", record("7", "\xCE\xBF\xCF\x83"));
    // Lower-cased, this name ends in the bytes CF 82, the one before it in CF 83. A plain
    // letter-by-letter conversion would make the two equal and put them in listing order instead.
    WorkspaceEnv::write_record(base / "seven", record("8", "\xCE\x9F\xCE\xA3"));
    // Not listed: no record, an unreadable record, a record in a deeper folder, a file.
    fs::create_directories(base / "projects/plain");
    // The record has no createdAt, which makes it unreadable and keeps it out of the listing
    // without an error.
    WorkspaceEnv::write_record(base / "projects/broken", R"({"id":"9","name":"Broken","version":1})");
    WorkspaceEnv::write_record(base / "projects/one/nested", record("10", "Nested"));
    testing::write_text(base / "projects/file", record("11", "File"));
    EXPECT_EQ(names(), "alpha,Alpha,alphabet,Beta,Zeta,\xC3\x89mile,\xCE\x9F\xCE\xA3,\xCE\xBF\xCF\x83,");

    // The two equal names swap places between the projects folder and the base. Their order in the
    // answer turns round with them, which shows that the projects folder is listed before the base
    // folder.
    fs::rename(base / "in-base", base / "projects/in-base");
    fs::rename(base / "projects/one", base / "one");
    // The two names with their commas are six characters each, so the first twelve hold just the
    // pair in question.
    EXPECT_EQ(names().substr(0, 12), "Alpha,alpha,");
}

TEST_F(ProjectCommands, describe_copies_and_pointers_and_leave_out_pointers_to_missing_folders) {
    // The listing answers canonical paths. Without canonical here, a temporary directory reached
    // through a link would make the expected text differ.
    fs::path const source = fs::canonical(harness.root()) / "source";
    fs::create_directories(source);
    WorkspaceEnv::write_record(base / "projects/copy",
                               record("c", "Copy", R"(,"importedFrom":"/old/place","pinned":false)"));
    WorkspaceEnv::write_record(base / "projects/pointer",
                               record("p", "Pointer", R"(,"sourcePath":")" + source.string() + "\""));
    WorkspaceEnv::write_record(base / "projects/gone",
                               record("g", "Gone", R"(,"sourcePath":")" + source.string() + "-gone\""));
    WorkspaceEnv::write_record(base / "projects/own",
                               record("o", "Own", R"(,"description":"About it","pinned":true)"));
    std::string const canonical_base = fs::canonical(base).string();
    // The entries come sorted by name: Copy, Own, Pointer, with Gone left out. A record with
    // importedFrom keeps its own folder as path and gets the mode "copy". One with sourcePath
    // answers that folder both as path and as importedFrom, with the mode "in-place". One with
    // neither has no importedFrom or importMode at all. A record without a pinned key is answered
    // as false.
    EXPECT_EQ(list(),
              R"([{"id":"c","name":"Copy","createdAt":1700000000000,"path":")" + canonical_base +
                  R"(/projects/copy","imported":true,"importedFrom":"/old/place","importMode":"copy",)"
                  R"("pinned":false},)"
                  R"({"id":"o","name":"Own","description":"About it","createdAt":1700000000000,"path":")" +
                  canonical_base +
                  R"(/projects/own","imported":false,"pinned":true},)"
                  R"({"id":"p","name":"Pointer","createdAt":1700000000000,"path":")" +
                  source.string() + R"(","imported":true,"importedFrom":")" + source.string() +
                  R"(","importMode":"in-place","pinned":false}])");

    // The pointer whose folder has gone is still found by its id.
    EXPECT_EQ(harness.call("rename_project", {{"id", "g"}, {"name", "Still here"}}).value(), nullptr);
    // The rename goes into the pointer's own folder in the base, so it works although the folder
    // it points to does not exist.
    EXPECT_EQ(read_project_meta(base / "projects/gone")->name, "Still here");
}

TEST_F(ProjectCommands, rename_and_pin_rewrite_only_the_known_keys) {
    // A null description and an unknown key are put in on purpose: both are read without
    // complaint, and both are gone after the first rewrite.
    WorkspaceEnv::write_record(base / "projects/p",
                               R"({"id":"p1","name":"Old","description":null,"createdAt":5,"version":7,)"
                               R"("pinned":false,"color":"red"})");
    // The name is trimmed at both ends of Unicode white space, here a no-break space, a tab and an
    // ideographic space, while the space inside it stays.
    ASSERT_EQ(harness.call("rename_project", {{"id", "p1"}, {"name", " \u00A0New name\t\u3000"}}).value(),
              nullptr);
    // The version is carried over as 7 and not reset. The stored "pinned": false is kept as well,
    // because a rename leaves that field as it was read.
    EXPECT_EQ(file("projects/p"), "{\n"
                                  "  \"id\": \"p1\",\n"
                                  "  \"name\": \"New name\",\n"
                                  "  \"createdAt\": 5,\n"
                                  "  \"version\": 7,\n"
                                  "  \"pinned\": false\n"
                                  "}");
    ASSERT_EQ(harness.call("set_project_pinned", {{"id", "p1"}, {"pinned", true}}).value(), nullptr);
    EXPECT_EQ(file("projects/p"), "{\n"
                                  "  \"id\": \"p1\",\n"
                                  "  \"name\": \"New name\",\n"
                                  "  \"createdAt\": 5,\n"
                                  "  \"version\": 7,\n"
                                  "  \"pinned\": true\n"
                                  "}");
    // Unpinning removes the key, unlike the rename above, which kept a stored false. The second
    // pass unpins a project that has no key any more and must give the same file again.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(harness.call("set_project_pinned", {{"id", "p1"}, {"pinned", false}}).value(), nullptr);
        EXPECT_EQ(
            file("projects/p"),
            "{\n  \"id\": \"p1\",\n  \"name\": \"New name\",\n  \"createdAt\": 5,\n  \"version\": 7\n}");
    }
}

TEST_F(ProjectCommands, refuse_blank_names_and_unknown_or_unreadable_projects) {
    // The missing version makes this record unreadable, so a command given its id answers the same
    // as for an id that does not exist.
    WorkspaceEnv::write_record(base / "projects/no-version", R"({"id":"nv","name":"N","createdAt":1})");
    struct Case {
        char const* command;
        Json payload;
        char const* error;
    };
    // The first case has a blank name and an unknown id, and the expected answer shows that the
    // name is checked first. A line separator, U+2028, counts as blank.
    Case const cases[] = {
        {"rename_project", {{"id", "unknown"}, {"name", " \t\u2028"}}, "project name is empty"},
        {"rename_project", {{"id", "unknown"}, {"name", "x"}}, "project not found"},
        {"rename_project", {{"id", "nv"}, {"name", "x"}}, "project not found"},
        {"set_project_pinned", {{"id", "nv"}, {"pinned", true}}, "project not found"},
        {"set_project_pinned", {{"id", ""}, {"pinned", true}}, "project not found"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(harness.call(c.command, c.payload).error().text(), c.error) << c.payload.dump();
    // A refused command must leave the unreadable record byte for byte as it was.
    EXPECT_EQ(file("projects/no-version"), R"({"id":"nv","name":"N","createdAt":1})");
}

// Two folders can carry the same id, for instance after a project folder was copied by hand. The
// one in the projects folder is met before the one directly in the base, so it alone is renamed,
// and both stay in the listing.
TEST_F(ProjectCommands, act_on_the_first_folder_of_a_shared_id) {
    WorkspaceEnv::write_record(base / "projects/first", record("same", "First"));
    WorkspaceEnv::write_record(base / "second", record("same", "Second"));
    ASSERT_EQ(harness.call("rename_project", {{"id", "same"}, {"name", "Renamed"}}).value(), nullptr);
    EXPECT_EQ(names(), "Renamed,Second,");
}

} // namespace
} // namespace tamsu
