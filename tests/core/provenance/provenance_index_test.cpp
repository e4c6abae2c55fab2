/*
 * Checks that looking up one file's history through the index gives the same answer as reading the
 * whole log. Each case writes a small log, lists `a.txt` once so that an index exists, then
 * changes the log or the index on disk and lists again. The second answer is held against fixed
 * version numbers and against by_reading_all, which goes straight to the log. A last test covers a
 * workspace without a log and one with a folder in the log's place.
 */
#include "core/provenance/provenance_index.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace tamsu {
namespace {

using testing::TempDir;
using testing::write_text;

// The line feed is left to the caller, so that a case can leave a line unfinished. Paths of one
// length and one-digit versions give lines of one length, which the rewrite in place counts on.
std::string line(std::string const& path, std::uint32_t version) {
    ProvenanceRecord record;
    record.path = path;
    record.version = version;
    record.ts = version;
    record.tool = "write";
    return provenance_record_json(record);
}

void append(std::filesystem::path const& file, std::string_view text) {
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

// What reading the whole log tells of one file: the index must answer the same.
std::vector<ProvenanceRecord> by_reading_all(std::filesystem::path const& workspace,
                                             std::string const& path) {
    auto records = read_provenance_log(provenance_log_path(workspace)).value();
    std::erase_if(records, [&](ProvenanceRecord const& record) { return record.path != path; });
    // The index lists by version, not in the order of the log; equal versions keep their log
    // order.
    std::stable_sort(
        records.begin(), records.end(),
        [](ProvenanceRecord const& a, ProvenanceRecord const& b) { return a.version < b.version; });
    return records;
}

std::vector<std::uint32_t> versions(std::vector<ProvenanceRecord> const& records) {
    std::vector<std::uint32_t> found;
    for (auto const& record : records)
        found.push_back(record.version);
    return found;
}

// Each case changes the log or its index behind the index's back, after a first listing built it.
TEST(ProvenanceIndex, answers_what_the_log_holds_after_each_change_behind_its_back) {
    struct Case {
        char const* name;
        std::function<void(std::filesystem::path const& log, std::filesystem::path const& index)> change;
        std::vector<std::uint32_t> expected;
    };
    std::vector<Case> const cases{
        {"a peer appended",
         [](auto const& log, auto const&) { append(log, line("a.txt", 3) + "\n"); },
         {1, 2, 3}},
        {"the last line has no line feed yet",
         [](auto const& log, auto const&) { append(log, line("a.txt", 3)); },
         {1, 2, 3}},
        {"the log was replaced by a longer one",
         [](auto const& log, auto const&) {
             // Removed first, so that the path names a new file instead of the old one
             // overwritten. Versions 1 and 2 must vanish from the answer.
             std::filesystem::remove(log);
             write_text(log, line("b.txt", 1) + "\n" + line("a.txt", 7) + "\n" + line("b.txt", 2) + "\n" +
                                 line("b.txt", 3) + "\n");
         },
         {7}},
        {"the log was rewritten in place, as long as before",
         [](auto const& log, auto const&) {
             std::string text = line("a.txt", 1) + "\n" + line("b.txt", 9) + "\n" + line("a.txt", 5) + "\n";
             // This mode does not truncate. Three lines of 51 bytes, 153 in all, go over a log of
             // 159, so its last six bytes, `ite"}` and a line feed, stay as an unreadable line and
             // the size is unchanged.
             std::ofstream(log, std::ios::binary | std::ios::in | std::ios::out) << text;
         },
         {1, 5}},
        {"the index was damaged",
         [](auto const&, auto const& index) { write_text(index, "not a database"); },
         {1, 2}},
        {"the index is gone", [](auto const&, auto const& index) { std::filesystem::remove(index); }, {1, 2}},
        {"the index is a folder",
         [](auto const&, auto const& index) {
             std::filesystem::remove(index);
             std::filesystem::create_directories(index);
         },
         {1, 2}},
    };
    for (auto const& test : cases) {
        TempDir dir;
        auto const workspace = dir.path();
        auto const log = provenance_log_path(workspace);
        write_text(log,
                   line("a.txt", 1) + "\n" + "torn{\n" + line("b.txt", 1) + "\n" + line("a.txt", 2) + "\n");
        ASSERT_EQ(versions(indexed_provenance_records(workspace, "a.txt").value()),
                  (std::vector<std::uint32_t>{1, 2}))
            << test.name;
        test.change(log, provenance_index_path(workspace));
        auto const listed = indexed_provenance_records(workspace, "a.txt");
        ASSERT_TRUE(listed) << test.name << ": " << listed.error().text();
        EXPECT_EQ(versions(*listed), test.expected) << test.name;
        EXPECT_EQ(*listed, by_reading_all(workspace, "a.txt")) << test.name;
        // The expected versions ascend, so the last is the highest. A path without records is
        // answered with 0, not left out.
        auto const highest = highest_provenance_versions(workspace, {"a.txt", "none"}).value();
        EXPECT_EQ(highest.at("a.txt"), test.expected.back()) << test.name;
        EXPECT_EQ(highest.at("none"), 0u) << test.name;
        // A line finished later is counted once.
        append(log, "\n" + line("a.txt", 20) + "\n");
        // After the case without a line feed, the text just appended first completes version 3,
        // which was already listed: the answer is 1, 2, 3, 20, with no second 3.
        auto expected = test.expected;
        expected.push_back(20);
        EXPECT_EQ(versions(indexed_provenance_records(workspace, "a.txt").value()), expected) << test.name;
    }
}

TEST(ProvenanceIndex, no_log_is_no_history_and_a_log_that_is_no_file_is_an_error) {
    TempDir dir;
    EXPECT_TRUE(indexed_provenance_records(dir.path(), "a.txt").value().empty());
    // Asking for a history must not create the folder.
    EXPECT_FALSE(std::filesystem::exists(dir / ".veyra"));
    std::filesystem::create_directories(provenance_log_path(dir.path()));
    EXPECT_FALSE(indexed_provenance_records(dir.path(), "a.txt"));
    EXPECT_FALSE(highest_provenance_versions(dir.path(), {"a.txt"}));
}

} // namespace
} // namespace tamsu
