/*
 * Follows a finished command from its files to its place in the run list. The script, inputs and
 * outputs are found in the workspace, the log text is stored under an id made from its content, a
 * line is appended to runs.jsonl, and the outputs of a run with status ok gain provenance records.
 * Listing then merges runs.jsonl with remote-runs.jsonl, newest first, in pages linked by a cursor
 * and helped by an index file beside the log. The index is a cache, so listing has to give the
 * log's content even when the index is stale or altered.
 */
#include "core/provenance/environment_capture.h"
#include "core/provenance/provenance_record.h"
#include "core/provenance/provenance_recording.h"
#include "core/runs/run_files.h"
#include "core/runs/run_list_page.h"
#include "core/runs/run_listing.h"
#include "core/runs/run_recording.h"
#include "core/support/hashing.h"
#include "core/support/sqlite.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tamsu {
namespace {

using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Keeps the artifacts' order, so comparing its result checks the order as well.
std::vector<std::string> paths_of(std::vector<RunArtifact> const& artifacts) {
    std::vector<std::string> paths;
    for (auto const& artifact : artifacts)
        paths.push_back(artifact.path);
    return paths;
}

bool looks_like_run_id(std::string const& id) {
    // Four characters of prefix and sixteen lower-case hex digits make 20; the search starts at 4
    // to skip the prefix, whose letters would fail it.
    return id.size() == 20 && id.starts_with("run_") &&
           id.find_first_not_of("0123456789abcdef", 4) == std::string::npos;
}

// Sets a file's modification time to an exact millisecond since the epoch.
void set_modified_ms(std::filesystem::path const& path, std::uint64_t ms) {
    // Whole seconds, and the rest in nanoseconds: 1'700'000'006'001 ms is 1'700'000'006 s and
    // 1'000'000 ns. The first entry is the access time, the second the modification time.
    timespec const times[2] = {{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000},
                               {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

class RunFiles : public ::testing::Test {
  protected:
    std::filesystem::path file(std::string const& relative, std::string const& content = "x") {
        write_text(workspace / relative, content);
        return workspace / relative;
    }
    TempDir dir;
    std::filesystem::path workspace = dir / "ws";
};

TEST_F(RunFiles, finds_the_script_and_the_files_a_command_mentions) {
    // The script's text names config.yaml and no command does, so that input can come from reading
    // the script alone.
    file("train.py", "import pandas\nopen('config.yaml')\n");
    file("data/in.csv");
    file("config.yaml");
    file("analysis.R");
    file("run.SH");
    file(".env.csv");
    file("venv/lib/site.csv");
    write_text(dir / "outside.py", "x");
    struct Case {
        std::string command;
        std::vector<std::string> code;
        std::vector<std::string> inputs;
    };
    // Two spellings of data/in.csv give one input. A path outside the workspace is not recorded,
    // and files under venv are left out, while .env.csv counts when a command names it. The last
    // command has a word of 257 letters plus .csv, 261 characters, and an option value that starts
    // with a dash; neither gives an input. Extensions match in upper case too, as run.SH shows.
    Case const cases[] = {
        {"python ./train.py --data data/in.csv", {"train.py"}, {"data/in.csv", "config.yaml"}},
        {"Rscript analysis.R", {"analysis.R"}, {}},
        {"bash run.SH", {"run.SH"}, {}},
        {"python " + (dir / "outside.py").string(), {}, {}},
        {"cat data/in.csv ./data/in.csv .env.csv venv/lib/site.csv", {}, {"data/in.csv", ".env.csv"}},
        {"cat \"" + std::string(261 - 4, 'a') + ".csv\" --x=-data/in.csv", {}, {}},
    };
    for (auto const& test : cases) {
        auto const code = find_run_script(test.command, workspace);
        EXPECT_EQ(paths_of(code), test.code) << test.command;
        EXPECT_EQ(paths_of(find_run_inputs(test.command, code, {}, workspace)), test.inputs) << test.command;
    }
    auto const code = find_run_script("python train.py", workspace);
    ASSERT_EQ(code.size(), 1u);
    EXPECT_EQ(code[0].hash, sha256_file_hash(read_text(workspace / "train.py")));
}

TEST_F(RunFiles, outputs_are_the_files_modified_in_the_window) {
    std::uint64_t const started = 1'700'000'000'000;
    std::uint64_t const ended = started + 5'000;
    struct Case {
        char const* name;
        std::uint64_t modified;
        bool output;
    };
    // Both ends of the window count, and the end has a second of allowance: with the end at
    // 1'700'000'005'000, a file changed at 1'700'000'006'000 is an output and one changed a
    // millisecond later is not. The files in excluded folders and cache.pyc carry the start time,
    // so their names are what keeps them out.
    Case const cases[] = {
        {"at_start.csv", started, true},
        {"before.csv", started - 1, false},
        {"allowance_end.csv", ended + 1000, true},
        {"after.csv", ended + 1001, false},
        {"node_modules/x.js", started, false},
        {".hidden/x.csv", started, false},
        {"cache.pyc", started, false},
        {".env.csv", started, true},
    };
    for (auto const& test : cases)
        set_modified_ms(file(test.name), test.modified);
    // One byte over the hashing limit, so the file is still listed with its size but without a
    // hash.
    file("big.bin", std::string(run_file_hash_limit + 1, 'b'));
    set_modified_ms(workspace / "big.bin", started);

    auto const outputs = find_run_outputs(workspace, started, ended);
    auto const found = paths_of(outputs);
    for (auto const& test : cases)
        EXPECT_EQ(std::find(found.begin(), found.end(), test.name) != found.end(), test.output) << test.name;
    auto const big = std::find_if(outputs.begin(), outputs.end(),
                                  [](RunArtifact const& a) { return a.path == "big.bin"; });
    ASSERT_NE(big, outputs.end());
    EXPECT_EQ(big->size, run_file_hash_limit + 1);
    EXPECT_FALSE(big->hash);
}

// Made during a run: only the user's files are its outputs, and a pipe among them cannot hang
// the walk.
TEST_F(RunFiles, outputs_are_the_users_files_and_a_pipe_cannot_hang_the_walk) {
    std::filesystem::create_directories(workspace / "out");
    write_text(dir / "outside.csv", "secret");
    enum class Made { Plain, Pipe, Socket, LinkTo };
    struct Case {
        char const* name;
        Made made;
        std::string target; // of a link
        bool output;
        char const* refusal; // of recording it, when refused
    };
    // A link is judged by where it leads: again.csv points at a regular file inside the workspace
    // and is an output under its own name, while the links that lead out are refused. The two .tmp
    // files are plain files, kept out by their names.
    Case const cases[] = {
        {"out/result.csv", Made::Plain, "", true, nullptr},
        {"out/.tamsu-0123456789abcdef.tmp", Made::Plain, "", false, nullptr},
        {"out/.result.csv.0123456789abcdef.tmp", Made::Plain, "", false, nullptr},
        {"out/stream", Made::Pipe, "", false, "is not a regular file"},
        {"out/socket", Made::Socket, "", false, "is not a regular file"},
        {"out/zeros", Made::LinkTo, "/dev/zero", false, "path escapes the workspace"},
        {"out/outside.csv", Made::LinkTo, (dir / "outside.csv").string(), false,
         "path escapes the workspace"},
        {"out/again.csv", Made::LinkTo, "result.csv", true, nullptr},
    };
    std::vector<int> sockets;
    for (Case const& test : cases) {
        std::filesystem::path const path = workspace / test.name;
        switch (test.made) {
        case Made::Plain:
            write_text(path, "1,2");
            break;
        case Made::Pipe:
            // Opening a pipe for reading blocks until someone opens it for writing, and at first
            // there is no writer.
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
            break;
        case Made::Socket: {
            int const listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The path is copied into a fixed array inside the struct, and strictly less leaves
            // room for the closing zero byte.
            ASSERT_LT(path.string().size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, path.c_str());
            // bind() is what creates the socket's name in the folder; the descriptor is kept so
            // that it can be closed at the end.
            ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);
            sockets.push_back(listener);
            break;
        }
        case Made::LinkTo:
            std::filesystem::create_symlink(test.target, path);
            break;
        }
    }
    auto const now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The window is the last minute, so everything made above falls into it and time excludes none
    // of it.
    std::uint64_t const started = static_cast<std::uint64_t>(now) - 60'000;
    std::uint64_t const ended = static_cast<std::uint64_t>(now);
    // The walk runs on its own thread with its result in a promise, so that waiting for it can
    // time out.
    std::promise<std::vector<RunArtifact>> walked;
    auto walk = walked.get_future();
    std::thread walker([&] { walked.set_value(find_run_outputs(workspace, started, ended)); });
    bool const hung = walk.wait_for(std::chrono::seconds(60)) != std::future_status::ready;
    // A reader stuck opening the pipe is let go by a writer, so the hang is reported instead of
    // the test waiting for ever on its own thread.
    while (hung && walk.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // Opening without blocking fails at once while nobody reads the pipe, so the loop tries
        // again every 50 ms. Once it succeeds the reader's open returns, and the close that
        // follows gives it end of file.
        int const writer = ::open((workspace / "out/stream").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    // Joined before the fatal check below, because that check returns from the test, and
    // destroying a thread that was not joined ends the process.
    walker.join();
    ASSERT_FALSE(hung) << "the walk hung on a pipe";
    auto const found = paths_of(walk.get());
    for (Case const& test : cases) {
        EXPECT_EQ(std::find(found.begin(), found.end(), test.name) != found.end(), test.output) << test.name;
        if (test.refusal == nullptr)
            continue;
        FileEdit edit;
        edit.path = test.name;
        edit.tool = "write";
        // Naming such a file directly has to fail as well, with the reason at the end of the
        // message.
        auto const recorded = record_provenance_entry(
            workspace, edit, [] { return std::optional<EnvInfo>(); }, std::nullopt);
        ASSERT_FALSE(recorded) << test.name << " was recorded";
        EXPECT_TRUE(recorded.error().text().ends_with(test.refusal))
            << test.name << ": " << recorded.error().text();
    }

    // The run's versions are made of its outputs alone.
    FinishedRun run;
    run.command = "python make.py";
    run.status = "ok";
    run.started_at = started;
    run.ended_at = ended;
    auto const recorded = append_run_record(workspace, run, std::nullopt);
    ASSERT_TRUE(recorded) << recorded.error().text();
    auto const logged = read_provenance_log(workspace / ".veyra/provenance.jsonl");
    ASSERT_TRUE(logged) << logged.error().text();
    std::vector<std::string> versions;
    for (auto const& record : *logged)
        versions.push_back(record.path);
    std::ranges::sort(versions);
    EXPECT_EQ(versions, (std::vector<std::string>{"out/again.csv", "out/result.csv"}));
    for (int const socket : sockets)
        ::close(socket);
}

class RunRecording : public ::testing::Test {
  protected:
    Result<RunRecord> append(FinishedRun run) {
        // TRY hands an error on to the caller; on success just the record is kept from the answer.
        return TRY(append_run_record(workspace, std::move(run), env())).record;
    }
    static EnvInfo env() {
        EnvInfo info;
        info.platform = "linux-x86_64";
        info.app = "1";
        return info;
    }
    static FinishedRun run_of(std::string command, std::string status = "ok") {
        FinishedRun run;
        run.command = std::move(command);
        run.status = std::move(status);
        return run;
    }
    TempDir dir;
    std::filesystem::path workspace = dir / "ws";
};

TEST_F(RunRecording, records_a_run_with_its_files_log_and_provenance) {
    write_text(workspace / "train.py", "print(1)\n");
    write_text(workspace / "data/in.csv", "a\n");
    // Long before the window, so the file is an input and not also an output.
    set_modified_ms(workspace / "data/in.csv", 1'000'000);
    auto const before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    write_text(workspace / "results/out.csv", "1\n");
    write_text(workspace / "train.py", "print(2)\n"); // the script changed during the run
    FinishedRun run = run_of("python train.py data/in.csv");
    // The window reaches a second to each side of the clock reading, which leaves room for file
    // times that differ slightly from it and makes wall_ms 2000.
    run.started_at = static_cast<std::uint64_t>(before) - 1000;
    run.ended_at = static_cast<std::uint64_t>(before) + 1000;
    run.log = "epoch 1\n";
    run.session_id = "ses";
    auto const recorded = append(run);
    ASSERT_TRUE(recorded) << recorded.error().text();
    EXPECT_TRUE(looks_like_run_id(recorded->run_id)) << recorded->run_id;
    EXPECT_EQ(recorded->ts, *run.started_at / 1000);
    EXPECT_EQ(recorded->wall_ms, 2000u);
    // The script changed inside the window, yet it is listed as code and not among the outputs.
    EXPECT_EQ(paths_of(recorded->code), std::vector<std::string>{"train.py"});
    EXPECT_EQ(paths_of(recorded->inputs), std::vector<std::string>{"data/in.csv"});
    EXPECT_EQ(paths_of(recorded->outputs), std::vector<std::string>{"results/out.csv"});
    EXPECT_EQ(read_text(workspace / ".veyra/runs.jsonl"), serialize_run_record(*recorded) + "\n");
    EXPECT_EQ(read_text(workspace / ".veyra/logs" / (*recorded->log_hash + ".txt")), "epoch 1\n");

    auto const provenance = read_provenance_log(workspace / ".veyra/provenance.jsonl").value();
    // One record for one output; run_id leads back to the run, and log holds the command rather
    // than the run's log text.
    ASSERT_EQ(provenance.size(), 1u);
    EXPECT_EQ(provenance[0].path, "results/out.csv");
    EXPECT_EQ(provenance[0].run_id, recorded->run_id);
    EXPECT_EQ(provenance[0].log, run.command);

    // Another status word records no provenance; no start means no outputs and no duration.
    FinishedRun failed = run;
    // The status is compared with its case, so OK is not ok: the run is listed but adds no
    // provenance.
    failed.status = "OK";
    ASSERT_TRUE(append(failed));
    FinishedRun unstarted = run_of("python train.py");
    unstarted.ended_at = 5;
    auto const no_start = append(unstarted);
    ASSERT_TRUE(no_start);
    EXPECT_TRUE(no_start->outputs.empty());
    EXPECT_FALSE(no_start->wall_ms);
    EXPECT_FALSE(no_start->log_hash);
    EXPECT_EQ(read_provenance_log(workspace / ".veyra/provenance.jsonl").value().size(), 1u);
    EXPECT_EQ(list_workspace_run_page(workspace, {}, {})->total, 3u);
}

TEST_F(RunRecording, stores_long_logs_cut_at_a_character_boundary_once) {
    std::string const marker = "\n\u2026 [truncated]";
    // Exactly 200'000 bytes are kept as they are; one more brings the cut and the marker, which
    // comes on top of the 200'000.
    EXPECT_EQ(stored_run_log_text(std::string(200'000, 'a')), std::string(200'000, 'a'));
    EXPECT_EQ(stored_run_log_text(std::string(200'001, 'a')), std::string(200'000, 'a') + marker);
    // A cut at 200'000 would fall between the two bytes of the accented letter, so the whole
    // letter goes and 199'999 bytes stay in front of the marker.
    EXPECT_EQ(stored_run_log_text(std::string(199'999, 'a') + "\u00e9" + "b"),
              std::string(199'999, 'a') + marker);

    std::filesystem::create_directories(workspace);
    auto const first = store_run_log(workspace, "same text");
    auto const second = store_run_log(workspace, "same text");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
}

TEST_F(RunRecording, a_log_that_cannot_be_written_whole_is_not_kept_under_its_id) {
    std::filesystem::create_directories(workspace / ".veyra/logs");
    std::string const text(64 * 1024, 'l');
    {
        // A write past 4096 bytes fails while limit lives. Its scope ends before the second
        // attempt, which then has to succeed.
        testing::FileSizeLimit const limit(4096);
        auto const stored = store_run_log(workspace, text);
        ASSERT_FALSE(stored);
        EXPECT_TRUE(stored.error().text().starts_with("log not stored: File too large"))
            << stored.error().text();
    }
    // A file left here would hold part of the text under the id of the whole, and a later reader
    // of that id could not tell.
    EXPECT_FALSE(std::filesystem::exists(workspace / ".veyra/logs" / (stable_text_id(text) + ".txt")));
    auto const later = store_run_log(workspace, text);
    ASSERT_TRUE(later) << later.error().text();
    EXPECT_EQ(*later, stable_text_id(text)) << "a later recording stores it whole";
}

TEST_F(RunRecording, a_run_whose_log_is_lost_answers_why_and_records_nothing) {
    std::filesystem::create_directories(workspace / ".veyra");
    write_text(workspace / ".veyra/runs.jsonl", "");
    FinishedRun run = run_of("python train.py");
    run.log = std::string(64 * 1024, 'l');
    // Declared outside the block because the result is checked after the limit is lifted; the
    // first value is an error that cannot pass for the expected one.
    Result<RunRecord> recorded = Error("not run");
    {
        // The disk is full for the log while a short record line would still fit.
        testing::FileSizeLimit const limit(4096);
        recorded = append(run);
    }
    ASSERT_FALSE(recorded);
    EXPECT_TRUE(recorded.error().text().starts_with("log not stored: File too large"))
        << recorded.error().text();
    EXPECT_EQ(read_text(workspace / ".veyra/runs.jsonl"), "") << "no record claims the lost log";

    auto const retried = append(run);
    ASSERT_TRUE(retried) << retried.error().text();
    EXPECT_TRUE(retried->log_hash);
}

std::vector<std::string> ids_of(RunListPage const& page) {
    std::vector<std::string> ids;
    for (auto const& record : page.runs)
        ids.push_back(record.run_id);
    return ids;
}

// Pages follow each other without a gap or a repeat, even when runs are recorded in between.
TEST(RunListing, pages_newest_first_from_a_cursor_with_the_total) {
    TempDir dir;
    auto const line = [](std::string const& id, int ts) {
        return R"({"runId":")" + id + R"(","ts":)" + std::to_string(ts) + R"(,"command":"c","status":"ok"})" +
               "\n";
    };
    std::string local;
    // Halving gives the seconds 0, 0, 1, 1, 2, 2, 3 for l0 to l6. Runs of the same second keep
    // their log order, and local ones come before remote: l4 before l5, and l2 and l3 before r.
    for (int run = 0; run < 7; ++run)
        local += line("l" + std::to_string(run), run / 2);
    write_text(dir / ".veyra/runs.jsonl", local);
    write_text(dir / ".veyra/remote-runs.jsonl", line("r", 1));

    auto first = list_workspace_run_page(dir.path(), 3, {});
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_EQ(ids_of(*first), (std::vector<std::string>{"l6", "l4", "l5"}));
    EXPECT_EQ(first->total, 8u);
    ASSERT_TRUE(first->next);

    // The new run would head the list, but the cursor still leads to what follows l5, so nothing
    // is repeated. Just the total moves, from 8 to 9.
    testing::write_text(dir / ".veyra/runs.jsonl", local + line("new", 9));
    auto second = list_workspace_run_page(dir.path(), 3, *first->next);
    ASSERT_TRUE(second) << second.error().text();
    EXPECT_EQ(ids_of(*second), (std::vector<std::string>{"l2", "l3", "r"}));
    EXPECT_EQ(second->total, 9u);
    auto third = list_workspace_run_page(dir.path(), 3, *second->next);
    ASSERT_TRUE(third);
    EXPECT_EQ(ids_of(*third), (std::vector<std::string>{"l0", "l1"}));
    EXPECT_FALSE(third->next);

    EXPECT_EQ(list_workspace_run_page(dir.path(), 0, {})->runs.size(), 1u) << "at least one";
    EXPECT_EQ(list_workspace_run_page(dir.path(), {}, {})->runs.size(), 9u);
    // An empty cursor is an error, unlike a missing one, which starts at the top.
    for (char const* bad : {"", "x", "1.2.3", "1.0", "1.0.2x"})
        EXPECT_FALSE(list_workspace_run_page(dir.path(), {}, std::string_view(bad))) << bad;
}

// Pages read only what a log gained since the last page; a log changed in any other way is read
// again, so no page shows runs that are gone or misses runs that came.
TEST(RunListing, a_log_rewritten_or_replaced_between_pages_is_listed_as_it_now_is) {
    TempDir dir;
    auto const line = [](std::string const& id, int ts) {
        return R"({"runId":")" + id + R"(","ts":)" + std::to_string(ts) + R"(,"command":"c","status":"ok"})" +
               "\n";
    };
    std::filesystem::path const log = dir / ".veyra/runs.jsonl";
    auto const replace = [&](std::string const& content) {
        write_text(dir / "new.jsonl", content);
        // A rename puts a different file under the log's name, unlike the steps that write to log
        // directly.
        std::filesystem::rename(dir / "new.jsonl", log);
    };
    struct Step {
        char const* what;
        std::function<void()> change;
        std::vector<std::string> listed;
    };
    std::string const torn = line("t", 9);
    // Each step changes what the one before it left, so their order matters. The torn record is
    // ten bytes without a line end; when it is finished, its line has to be read from its start,
    // not from where the earlier reading stopped.
    Step const steps[] = {
        {"written", [&] { write_text(log, line("a", 1) + line("b", 2)); }, {"b", "a"}},
        {"appended", [&] { write_text(log, line("a", 1) + line("b", 2) + line("c", 3)); }, {"c", "b", "a"}},
        {"cut shorter in place", [&] { write_text(log, line("d", 1)); }, {"d"}},
        {"rewritten longer in place",
         [&] { write_text(log, line("e", 1) + line("f", 2) + line("g", 3)); },
         {"g", "f", "e"}},
        {"replaced by another file",
         [&] { replace(line("h", 1) + line("i", 2) + line("j", 3)); },
         {"j", "i", "h"}},
        {"a torn record at the end", [&] { replace(line("k", 1) + torn.substr(0, 10)); }, {"k"}},
        {"the torn record finished", [&] { write_text(log, line("k", 1) + torn); }, {"t", "k"}},
    };
    // With the index beside the log, and through the offset table when none can be kept.
    for (bool const kept : {true, false}) {
        std::filesystem::remove_all(dir / ".veyra");
        // A folder under the index's name cannot be opened as a database, which forces the way
        // without it.
        if (!kept)
            std::filesystem::create_directories(dir / ".veyra/runs-offsets.db");
        for (Step const& step : steps) {
            step.change();
            auto const page = list_workspace_run_page(dir.path(), {}, {});
            ASSERT_TRUE(page) << step.what << ": " << page.error().text();
            EXPECT_EQ(ids_of(*page), step.listed) << step.what << " " << kept;
            EXPECT_EQ(page->total, step.listed.size()) << step.what << " " << kept;
        }
    }
}

// The index kept beside a log is a cache: changed, broken or swapped behind its back, pages still
// list the log as it is.
TEST(RunListing, an_index_changed_behind_its_back_is_not_believed) {
    auto const line = [](std::string const& id, int ts) {
        return R"({"runId":")" + id + R"(","ts":)" + std::to_string(ts) + R"(,"command":"c","status":"ok"})" +
               "\n";
    };
    auto const tamper = [](std::filesystem::path const& index, char const* statement) {
        auto database = sqlite::Database::open(index);
        ASSERT_TRUE(database) << database.error().text();
        ASSERT_TRUE(database->execute(statement));
    };
    struct Case {
        char const* what;
        std::function<void(TempDir const&, std::filesystem::path const& log,
                           std::filesystem::path const& index)>
            change;
        std::vector<std::string> listed;
    };
    Case const cases[] = {
        {"overwritten with other bytes",
         [](TempDir const&, auto const&, auto const& index) { write_text(index, std::string(8192, 'x')); },
         {"c", "b", "a"}},
        {"its offsets moved",
         [&](TempDir const&, auto const&, auto const& index) {
             // Each offset now points one byte past the start of its line, behind the opening
             // brace.
             tamper(index, "UPDATE lines SET offset = offset + 1");
         },
         {"c", "b", "a"}},
        {"its seconds turned around",
         [&](TempDir const&, auto const&, auto const& index) {
             // Seconds 1, 2, 3 become 9, 8, 7. The offsets still lead to whole records, and
             // believing the table would list a, b, c.
             tamper(index, "UPDATE lines SET ts = 10 - ts");
         },
         {"c", "b", "a"}},
        {"the log rewritten in place at the same length",
         [&](TempDir const&, auto const& log, auto const&) {
             // One-letter ids and one-digit seconds keep every line at its old length, so the file
             // size gives nothing away.
             write_text(log, line("x", 1) + line("y", 2) + line("z", 3));
         },
         {"z", "y", "x"}},
        {"another log's index put in its place",
         [&](TempDir const& dir, auto const&, auto const& index) {
             write_text(dir / "other/.veyra/runs.jsonl", line("o", 5) + line("p", 6) + line("q", 7));
             // Listing the other log is what writes its index. Its three lines are as long as this
             // log's, so its offsets would fit here too.
             ASSERT_TRUE(list_workspace_run_page(dir / "other", {}, {}));
             std::filesystem::copy_file(dir / "other/.veyra/runs-offsets.db", index,
                                        std::filesystem::copy_options::overwrite_existing);
         },
         {"c", "b", "a"}},
    };
    for (Case const& test : cases) {
        TempDir dir;
        auto const log = dir / ".veyra/runs.jsonl";
        auto const index = dir / ".veyra/runs-offsets.db";
        write_text(log, line("a", 1) + line("b", 2) + line("c", 3));
        ASSERT_TRUE(list_workspace_run_page(dir.path(), {}, {}));
        ASSERT_TRUE(std::filesystem::is_regular_file(index)) << "the first page keeps an index";
        test.change(dir, log, index);
        // The second round checks what the first one left behind as the index.
        for (int again = 0; again < 2; ++again) {
            // Pages of two, so that the cursor taken from the first page is put to the test as
            // well.
            auto const page = list_workspace_run_page(dir.path(), 2, {});
            ASSERT_TRUE(page) << test.what << ": " << page.error().text();
            EXPECT_EQ(ids_of(*page), (std::vector<std::string>(test.listed.begin(), test.listed.begin() + 2)))
                << test.what;
            EXPECT_EQ(page->total, 3u) << test.what;
            ASSERT_TRUE(page->next) << test.what;
            auto const rest = list_workspace_run_page(dir.path(), 2, *page->next);
            ASSERT_TRUE(rest) << test.what;
            EXPECT_EQ(ids_of(*rest), (std::vector<std::string>{test.listed[2]})) << test.what;
        }
    }
}

// A log long enough to be read in parts side by side lists each run once, in order, whichever
// part its line fell in.
TEST(RunListing, a_long_log_read_in_parts_lists_every_run_once_in_order) {
    // With the index beside the log, and through the offset table when none can be kept.
    for (bool const kept : {true, false}) {
        TempDir dir;
        if (!kept)
            std::filesystem::create_directories(dir / ".veyra/runs-offsets.db");
        std::string const padding(2000, 'p');
        std::string log;
        std::size_t const count = 9000; // some 18 MB
        // 7919 and 9000 share no factor, so run * 7919 % 9000 takes each value from 0 to 8999
        // once: run 1 gets 7919, run 2 gets 6838.
        for (std::size_t run = 0; run < count; ++run) {
            // Seconds go up and down, so that order comes from the table, not from the log.
            log += R"({"runId":")" + std::to_string(run) + R"(","ts":)" +
                   std::to_string((run * 7919) % count) + R"(,"command":")" + padding +
                   R"(","status":"ok"})" + "\n";
        }
        write_text(dir / ".veyra/runs.jsonl", log);
        std::vector<std::string> listed;
        // One more than the largest second, 8999, so that the first run passes the strict
        // comparison.
        std::uint64_t previous_ts = count;
        std::optional<std::string> cursor;
        do {
            auto const page =
                list_workspace_run_page(dir.path(), largest_run_list_limit,
                                        cursor ? std::optional<std::string_view>(*cursor) : std::nullopt);
            ASSERT_TRUE(page) << kept << ": " << page.error().text();
            ASSERT_EQ(page->total, count);
            for (auto const& record : page->runs) {
                EXPECT_LT(record.ts, previous_ts) << record.run_id; // every second is one run's
                previous_ts = record.ts;
                listed.push_back(record.run_id);
            }
            cursor = page->next;
        } while (cursor);
        // The length and the set's size are both needed: one run missing and another listed twice
        // would leave the length right.
        EXPECT_EQ(listed.size(), count) << kept;
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), count);
    }
}

TEST_F(RunRecording, a_data_folder_planted_as_a_link_receives_nothing) {
    // The data folder, or the logs folder in it, leads outside; the run's output would bring its
    // provenance along, and a planted data folder would take the environment's lockfile too.
    for (std::string const planted : {".veyra", ".veyra/logs"}) {
        TempDir case_dir;
        // The fixture's workspace is moved into a folder of this round, which is deleted when the
        // round ends.
        workspace = case_dir / "ws";
        std::filesystem::create_directories(workspace / ".veyra");
        // Clears the place for the link: the first round removes the empty .veyra just made, the
        // second finds no logs folder, which remove() takes without an error.
        std::filesystem::remove(workspace / planted);
        std::filesystem::create_directories(case_dir / "outside");
        std::filesystem::create_directory_symlink(case_dir / "outside", workspace / planted);
        write_text(workspace / "out.csv", "1\n");
        FinishedRun run = run_of("python make.py");
        // A window this wide makes out.csv an output. Half the largest value leaves room for
        // adding the end's second of allowance without wrapping round.
        run.started_at = 0;
        run.ended_at = std::numeric_limits<std::uint64_t>::max() / 2;
        run.log = "done\n";
        auto const recorded = append(run);
        if (planted == ".veyra") {
            EXPECT_FALSE(recorded);
            EXPECT_FALSE(write_env_lockfile(workspace, "numpy==2.0"));
        }
        EXPECT_TRUE(std::filesystem::is_empty(case_dir / "outside")) << planted;
    }
}

TEST(RunListing, lists_newest_first_and_skips_only_bad_lines) {
    TempDir dir;
    auto const line = [](char const* id, int ts) {
        return std::string(R"({"runId":")") + id + R"(","ts":)" + std::to_string(ts) +
               R"(,"command":"c","status":"ok"})";
    };
    // Lines end in LF or CRLF, and a blank line counts for nothing. Run b has an x behind its
    // object, bad holds a byte that is not UTF-8, and torn stops after 20 characters. These three
    // are left out of the list and of the total, though they carry the latest seconds.
    write_text(dir / ".veyra/runs.jsonl", line("a", 1) + "\r\n\n" + line("b", 3) + "x\n" +
                                              line("bad\xff", 9) + "\n" + line("c", 2) + "\n" +
                                              line("torn", 4).substr(0, 20));
    write_text(dir / ".veyra/remote-runs.jsonl", line("r", 2) + "\n");
    auto const page = list_workspace_run_page(dir.path(), {}, {});
    ASSERT_TRUE(page) << page.error().text();
    EXPECT_EQ(ids_of(*page), (std::vector<std::string>{"c", "r", "a"}));
    EXPECT_EQ(page->total, 3u);
    EXPECT_FALSE(page->next);

    write_text(dir / ".veyra/logs/ABC.txt", "log");
    auto read = [&](std::string const& id) {
        auto const text = read_stored_run_log(dir.path(), id);
        return text ? *text : text.error().text();
    };
    EXPECT_EQ(read("ABC"), "log");
    // An id may hold hex digits of either case and nothing else, so it cannot contain a dot or a
    // slash and lead out of the logs folder.
    for (char const* bad : {"", "a.b", "../x", "abg"})
        EXPECT_EQ(read(bad), "invalid log id") << bad;
    // Well formed but not stored, so the answer carries the system's error instead.
    EXPECT_EQ(read("abcd"), "log unavailable: No such file or directory (os error 2)");
}

} // namespace
} // namespace tamsu
