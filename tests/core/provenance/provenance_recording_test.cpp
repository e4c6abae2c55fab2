/*
 * Runs the recording of file edits and run outputs against a real temporary workspace, then reads
 * back the log and the saved copies. Recording an edit turns its path into one form, gives it the
 * next version of that path, saves a copy of the file where it can, and appends a line to the log.
 * Run outputs go through a batch call that gives them one time and one shared copy budget. The
 * tests cover numbering, refused paths, cut texts, torn logs, eviction of copies and names that
 * are not UTF-8.
 */
#include "core/provenance/provenance_listing.h"
#include "core/provenance/provenance_recording.h"
#include "core/provenance/versions_store.h"
#include "core/runs/run_files.h"
#include "core/support/utf8.h"
#include "core/workspace/artifact_reader.h"
#include "core/workspace/listing.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace tamsu {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

std::vector<std::string> paths_of(std::vector<RunArtifact> const& artifacts) {
    std::vector<std::string> paths;
    for (auto const& artifact : artifacts)
        paths.push_back(artifact.path);
    return paths;
}

// A fixed environment, passed as the capture callback, keeps the records independent of the
// machine that runs the test.
std::optional<EnvInfo> plain_env() {
    EnvInfo env;
    env.platform = "p";
    env.app = "a";
    return env;
}

class ProvenanceRecording : public ::testing::Test {
  protected:
    // Records an edit of a file that the test has or has not written beforehand: recording does
    // not create it, and a missing file still gets a record.
    Result<ProvenanceRecord> record(std::string path, std::optional<std::string> content = std::nullopt) {
        FileEdit edit;
        edit.path = std::move(path);
        edit.tool = "write";
        edit.content = std::move(content);
        return record_provenance_entry(workspace, std::move(edit), plain_env, std::nullopt);
    }
    std::vector<ProvenanceRecord> log() const {
        return read_provenance_log(provenance_log_path(workspace)).value();
    }

    TempDir dir;
    // Built from `dir`, so it must be declared after it. The folder does not exist yet; a test
    // that needs it creates it or writes a file below it.
    std::filesystem::path workspace = dir / "ws";
};

TEST_F(ProvenanceRecording, numbers_versions_per_file_name_whatever_its_form) {
    std::filesystem::create_directories(workspace);
    auto const first = record("data/out.csv");
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_EQ(first->version, 1u);
    EXPECT_TRUE(std::filesystem::exists(provenance_log_path(workspace)));
    // Backslashes, doubled slashes and the absolute path all name the same file, so they continue
    // its count instead of starting a new one at 1.
    EXPECT_EQ(record("data\\out.csv")->version, 2u);
    EXPECT_EQ(record("data//out.csv")->version, 3u);
    EXPECT_EQ(record((workspace / "data/out.csv").string())->version, 4u);
    EXPECT_EQ(record("other.csv")->version, 1u);

    write_text(workspace / ".veyra/provenance.jsonl", R"({"path":"x","version":1,"ts":1,"tool":"t"})"
                                                      "\n"
                                                      R"({"path":"x","version":2,"ts":1,"tool":"t"})"
                                                      "\nnot json\n"
                                                      R"({"path":"x","version":5,"ts":1,"tool":"t"})"
                                                      "\n");
    // The next version follows the highest one in the log, 5, not the number of records, 3; the
    // line that is not JSON does not stop the count.
    EXPECT_EQ(record("x")->version, 6u);
}

TEST_F(ProvenanceRecording, refused_names_create_nothing) {
    std::filesystem::create_directories(workspace);
    EXPECT_EQ(record("../escape").error().text(), "path must stay inside the workspace");
    EXPECT_EQ(record((dir / "elsewhere").string()).error().text(), "path is outside the workspace");
    // The path is checked before anything is written, so a refusal leaves not even the log's
    // folder.
    EXPECT_FALSE(std::filesystem::exists(workspace / ".veyra"));
}

TEST_F(ProvenanceRecording, cuts_long_texts_at_a_character_boundary) {
    // The marker is 16 bytes long: a line feed, three bytes of ellipsis and 12 of text. It comes
    // on top of the limit of 100,000 bytes, hence the 100,016 below.
    std::string const marker = "\n\u2026 [truncated]";
    EXPECT_EQ(cut_recorded_text(std::string(100'000, 'a')), std::string(100'000, 'a'));
    EXPECT_EQ(cut_recorded_text(std::string(100'001, 'a')), std::string(100'000, 'a') + marker);
    // The ellipsis takes up three bytes from offset 99,999, across the limit. A cut at 100,000
    // would leave one byte of it, so the cut moves back to 99,999 and drops the whole character.
    std::string straddling = std::string(99'999, 'a') + "\u2026" + "bb";
    EXPECT_EQ(cut_recorded_text(straddling), std::string(99'999, 'a') + marker);

    std::filesystem::create_directories(workspace);
    FileEdit edit{"f.txt",
                  "write",
                  std::nullopt,
                  std::nullopt,
                  std::string(100'001, 'c'),
                  std::nullopt,
                  std::string(1'000'000, 'l')};
    auto const recorded = record_provenance_entry(workspace, edit, plain_env, std::nullopt);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->content->size(), 100'016u);
    // The log text is kept whole at ten times the length at which the content is cut.
    EXPECT_EQ(recorded->log->size(), 1'000'000u);
    EXPECT_EQ(log().back(), *recorded);
}

TEST_F(ProvenanceRecording, a_record_after_a_torn_last_line_is_still_read) {
    std::string const whole = R"({"path":"a","version":1,"ts":1,"tool":"t"})";
    // The torn line has no line feed. The new record must start on a line of its own, or it would
    // run into the torn text and be lost with it. The torn version 2 was never readable, so the
    // number is given again.
    write_text(workspace / ".veyra/provenance.jsonl", whole + "\n" + R"({"path":"a","version":2,"ts")");
    auto const recorded = record("a");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->version, 2u);
    auto const records = log();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].version, 1u);
    EXPECT_EQ(records[1], *recorded);
}

TEST_F(ProvenanceRecording, a_copy_is_saved_only_when_the_file_can_be_copied) {
    write_text(workspace / "small.txt", "hello");
    // One byte over the limit for a saved copy. Like the missing file, it is still recorded, just
    // without a snapshot.
    write_text(workspace / "big.bin", std::string(saved_copy_limit + 1, 'x'));
    auto const small = record("small.txt");
    ASSERT_TRUE(small && small->snapshot);
    EXPECT_EQ(read_text(workspace / small->snapshot->path), "hello");
    EXPECT_FALSE(record("big.bin")->snapshot);
    EXPECT_FALSE(record("gone.txt")->snapshot);
}

TEST_F(ProvenanceRecording, a_write_during_the_environment_capture_does_not_become_the_saved_copy) {
    write_text(workspace / "fit.py", "print('v1')\n");
    FileEdit edit{"fit.py", "write", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // Stands in for a slow environment capture during which the file is written again. The saved
    // copy must hold the bytes from before the callback ran, or the record would describe one
    // version and keep another.
    auto const next_write_lands = [&]() -> std::optional<EnvInfo> {
        write_text(workspace / "fit.py", "print('v2')\n");
        return plain_env();
    };
    auto const recorded = record_provenance_entry(workspace, edit, next_write_lands, std::nullopt);
    ASSERT_TRUE(recorded && recorded->snapshot);
    EXPECT_EQ(read_text(workspace / recorded->snapshot->path), "print('v1')\n");
    EXPECT_TRUE(recorded->env);
}

// Autosaves of one file past the store's budget make room from that file's own earlier saves by
// hand; the agent's and a run's copies of other files, and of this one, stay; every record stays.
TEST_F(ProvenanceRecording, autosaves_past_the_budget_evict_only_their_own_earlier_copies) {
    // Room for ten copies of the 1,000 bytes that each save writes, while the test makes 34 in
    // all, so copies have to be evicted.
    std::uint64_t const budget = 10'000;
    auto const save = [&](std::string const& path, std::string const& tool, char fill) {
        write_text(workspace / path, std::string(1'000, fill));
        FileEdit edit;
        edit.path = path;
        edit.tool = tool;
        auto recorded = record_provenance_entry(workspace, std::move(edit), plain_env, std::nullopt, budget);
        EXPECT_TRUE(recorded && recorded->snapshot) << path;
    };
    save("results.csv", "write", 'a');
    save("fit.py", "write", 'b');
    save("notes.md", "write", 'c');
    write_text(workspace / "plot.png", std::string(1'000, 'p'));
    ASSERT_TRUE(record_run_output_provenance(workspace, {"plot.png"}, RunOrigin{"r", {}, {}, {}, {}}));
    // These become versions 2 to 31 of `notes.md`. The fill letter changes from one save to the
    // next, so neighbouring copies differ.
    for (int autosave = 0; autosave < 30; ++autosave)
        save("notes.md", "manual-edit", static_cast<char>('d' + autosave % 20));

    // Version 1 of `notes.md` came from the agent's tool and outlives the autosaves of the same
    // file; version 31 is the newest autosave. Version 2, the oldest autosave, has lost its copy
    // but keeps its record.
    for (auto const& [path, version] : std::vector<std::pair<std::string, std::uint32_t>>{
             {"results.csv", 1}, {"fit.py", 1}, {"plot.png", 1}, {"notes.md", 1}, {"notes.md", 31}})
        EXPECT_TRUE(load_saved_version(workspace, path, version)) << path << " v" << version;
    EXPECT_EQ(load_saved_version(workspace, "notes.md", 2).error().text(), "saved version unavailable");
    EXPECT_EQ(read_provenance_records(workspace, "notes.md")->size(), 31u);
}

TEST_F(ProvenanceRecording, run_outputs_are_written_together_with_consecutive_versions) {
    write_text(workspace / ".veyra/provenance.jsonl", R"({"path":"a.csv","version":1,"ts":1,"tool":"t"})"
                                                      "\n"
                                                      R"({"path":"a.csv","version":2,"ts":1,"tool":"t"})"
                                                      "\n");
    write_text(workspace / "a.csv", "a");
    RunOrigin const run{"run-1", "s", "m", "python a.py", plain_env()};
    // The log already holds versions 1 and 2 of `a.csv`, and the batch names that file twice, so
    // numbering has to count both the log and the entries before it in the batch: 3, then 4. The
    // backslash name is recorded as `data/a.csv`, a file with its own count.
    ASSERT_TRUE(record_run_output_provenance(workspace, {"a.csv", "b.csv", "data\\a.csv", "a.csv"}, run));
    auto const records = log();
    ASSERT_EQ(records.size(), 6u);
    std::vector<std::pair<std::string, std::uint32_t>> written;
    for (std::size_t index = 2; index < records.size(); ++index) {
        written.emplace_back(records[index].path, records[index].version);
        EXPECT_EQ(records[index].tool, "run");
        EXPECT_EQ(records[index].run_id, "run-1");
        EXPECT_EQ(records[index].log, "python a.py");
        EXPECT_EQ(records[index].ts, records[2].ts);
        EXPECT_FALSE(records[index].content);
    }
    EXPECT_EQ(written, (std::vector<std::pair<std::string, std::uint32_t>>{
                           {"a.csv", 3}, {"b.csv", 1}, {"data/a.csv", 1}, {"a.csv", 4}}));
    EXPECT_TRUE(records[2].snapshot);
    EXPECT_TRUE(records[5].snapshot);

    // One bad name refuses the whole batch: `c.csv` is not recorded either, and the log stays at
    // six records. The path is refused for its `..` even though it would lead back into the
    // workspace.
    EXPECT_EQ(record_run_output_provenance(workspace, {"c.csv", "data/../a.csv"}, run).error().text(),
              "path must stay inside the workspace");
    EXPECT_EQ(log().size(), 6u);

    // A run without outputs succeeds and leaves no trace in the workspace.
    TempDir untouched;
    ASSERT_TRUE(record_run_output_provenance(untouched.path(), {}, run));
    EXPECT_FALSE(std::filesystem::exists(untouched / ".veyra"));
}

TEST_F(ProvenanceRecording, run_copies_share_one_budget) {
    std::vector<std::string> outputs;
    // Six of these copies take 24,000,000 bytes and leave 1,000,000 of the budget. The seventh
    // does not fit and is passed over, but copying goes on: `last.bin` uses up the rest exactly,
    // and the single byte of `after.bin` finds no room. Each of the nine still gets its record.
    for (int index = 0; index < 7; ++index) {
        outputs.push_back("out" + std::to_string(index) + ".bin");
        write_text(workspace / outputs.back(), std::string(4'000'000, 'x'));
    }
    outputs.push_back("last.bin");
    write_text(workspace / "last.bin", std::string(1'000'000, 'y'));
    outputs.push_back("after.bin");
    write_text(workspace / "after.bin", "z");
    ASSERT_TRUE(record_run_output_provenance(
        workspace, outputs, RunOrigin{"r", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    auto const records = log();
    ASSERT_EQ(records.size(), 9u);
    for (int index = 0; index < 6; ++index)
        EXPECT_TRUE(records[index].snapshot) << index;
    EXPECT_FALSE(records[6].snapshot) << "1,000,000 bytes were left";
    EXPECT_TRUE(records[7].snapshot);
    EXPECT_FALSE(records[8].snapshot) << "the budget is spent";
}

// A name that is not UTF-8 is handed out as text that names it exactly: the same path lists it,
// opens it, records it, shows its history and names it as a run's output. A name that holds the
// escape's own characters is told apart from the name they escape.
TEST_F(ProvenanceRecording, a_name_that_is_not_utf8_is_listed_opened_recorded_and_shown_by_one_path) {
    std::string const latin1 = "r\xE9sum\xE9.csv";
    // Valid UTF-8, unlike the name above, whose lone E9 bytes are not. If both names were handed
    // out as the same text, one file would be opened and recorded in place of the other.
    std::string const escape_lookalike = "r\xEF\x9F\xA9sum\xEF\x9F\xA9.csv";
    write_text(workspace / latin1, "latin-1");
    write_text(workspace / escape_lookalike, "lookalike");
    std::uint64_t const started = 1'700'000'000'000;
    for (auto const& name : {latin1, escape_lookalike}) {
        // The same moment as `started`, which is in milliseconds, so both files fall inside the
        // window searched for run outputs whatever the clock says.
        timespec const times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (workspace / name).c_str(), times, 0), 0);
    }

    auto const listed = list_workspace_dir(workspace, "");
    ASSERT_TRUE(listed) << listed.error().text();
    ASSERT_EQ(listed->size(), 2u);
    // Taken before the loop below records anything, so that the log and the saved copies are not
    // yet in the workspace.
    auto const outputs = paths_of(find_run_outputs(workspace, started, started + 1000));
    std::set<std::string> contents;
    for (auto const& entry : *listed) {
        EXPECT_TRUE(is_valid_utf8(entry.path)) << entry.path;
        auto const opened = read_workspace_file(workspace, entry.path);
        ASSERT_TRUE(opened) << opened.error().text();
        contents.insert(opened->data);

        auto const recorded = record(entry.path);
        ASSERT_TRUE(recorded) << recorded.error().text();
        EXPECT_EQ(recorded->path, entry.path);
        auto const history = read_provenance_records(workspace, entry.path);
        ASSERT_TRUE(history) << history.error().text();
        // Two names sharing one path would show up here as a second record in the later history.
        ASSERT_EQ(history->size(), 1u) << entry.path;
        EXPECT_EQ(history->front().path, entry.path);
        EXPECT_EQ(std::count(outputs.begin(), outputs.end(), entry.path), 1) << entry.path;
    }
    EXPECT_EQ(contents, (std::set<std::string>{"latin-1", "lookalike"})) << "each path opens its own file";
}

} // namespace
} // namespace tamsu
