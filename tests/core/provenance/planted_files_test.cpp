#include "core/provenance/environment_capture.h"
#include "core/provenance/provenance_log_file.h"
#include "core/provenance/provenance_record.h"
#include "core/provenance/provenance_recording.h"
#include "core/provenance/versions_store.h"
#include "core/runs/run_list_page.h"
#include "core/runs/run_listing.h"
#include "core/runs/run_recording.h"
#include "core/support/files.h"
#include "core/support/safe_files.h"
#include "core/usage/log_line_reader.h"
#include "core/workspace/artifact_reader.h"
#include "core/workspace/locations.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// Every reader of a file that someone else may have planted in a workspace or the home folder,
// over the three plants that hung or exhausted the application: a named pipe, the endless
// /dev/zero behind a link, and a file over the limit. Each answers at once.

namespace tamsu {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

enum class Plant { Pipe, EndlessDevice, Oversized };

void plant(fs::path const& path, Plant kind) {
    fs::create_directories(path.parent_path());
    switch (kind) {
    case Plant::Pipe:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
    case Plant::EndlessDevice:
        fs::create_symlink("/dev/zero", path);
        break;
    case Plant::Oversized:
        // Sparse: larger than the limit without filling the disk.
        write_text(path, "");
        fs::resize_file(path, default_read_limit + 1);
        break;
    }
}

struct Reader {
    char const* name;
    fs::path relative;
    // The reader's answer as a text: an error names the file.
    std::function<std::string(fs::path const& workspace)> read;
};

TEST(PlantedFiles, every_reader_answers_a_pipe_a_device_or_an_oversized_file_at_once) {
    std::vector<Reader> const readers = {
        {"lockfile", ".veyra/env/abc.txt",
         [](fs::path const& workspace) { return read_workspace_lockfile(workspace, "abc").error().text(); }},
        {"stored run log", ".veyra/logs/abc.txt",
         [](fs::path const& workspace) { return read_stored_run_log(workspace, "abc").error().text(); }},
        {"runs log", ".veyra/runs.jsonl",
         [](fs::path const& workspace) {
             auto const page = list_workspace_run_page(workspace, {}, {});
             return page ? std::to_string(page->runs.size()) : page.error().text();
         }},
        {"provenance log", ".veyra/provenance.jsonl",
         [](fs::path const& workspace) {
             auto const records = read_provenance_log(provenance_log_path(workspace));
             return records ? std::to_string(records->size()) : records.error().text();
         }},
        {"artifact", "a.txt",
         [](fs::path const& workspace) {
             auto const content = read_workspace_file(workspace, "a.txt");
             return content ? content->encoding + ":" + content->data : content.error().text();
         }},
        {"saved version", ".veyra/versions/a.v1.txt",
         [](fs::path const& workspace) {
             return read_file_capped(workspace / ".veyra/versions/a.v1.txt", saved_copy_limit)
                 .value_or("none");
         }},
        {"agent log", ".claude/projects/p/a.jsonl",
         [](fs::path const& home) {
             std::size_t lines = 0;
             auto const skipped =
                 for_each_log_line(home / ".claude/projects/p/a.jsonl", [&](std::string_view) { ++lines; });
             return std::to_string(lines) + " lines, " + std::to_string(skipped) + " skipped";
         }},
    };
    struct Expected {
        Plant plant;
        std::map<std::string, std::string> answers;
    };
    auto const refused = [](std::string const& why) {
        return std::map<std::string, std::string>{{"lockfile", "lockfile unavailable: " + why},
                                                  {"stored run log", "log unavailable: " + why},
                                                  {"runs log", why},
                                                  {"provenance log", why},
                                                  {"artifact", "read failed: " + why},
                                                  {"saved version", "none"},
                                                  {"agent log", "0 lines, 0 skipped"}};
    };
    std::string const too_large = " is larger than " + std::to_string(default_read_limit) + " bytes";
    for (Plant const kind : {Plant::Pipe, Plant::EndlessDevice, Plant::Oversized}) {
        for (Reader const& reader : readers) {
            TempDir folder;
            plant(folder / reader.relative, kind);
            auto const started = std::chrono::steady_clock::now();
            std::string const answer = reader.read(folder.path());
            // The agent logs are streamed whole, line by line: an oversized one takes its reading time.
            // Generous bounds for a loaded machine: what they catch is a reader that never returns.
            auto const bound =
                kind == Plant::Oversized ? std::chrono::seconds(120) : std::chrono::seconds(30);
            EXPECT_LT(std::chrono::steady_clock::now() - started, bound) << reader.name;
            std::string const file = (folder / reader.relative).string();
            std::string const why =
                kind == Plant::Oversized ? file + too_large : file + " is not a regular file";
            auto expected = refused(why);
            // The agent logs are read line by line: the one endless line is skipped. The runs log
            // is read in pieces, so its size is no refusal: it holds no record.
            if (kind == Plant::Oversized) {
                expected["agent log"] = "0 lines, 1 skipped";
                expected["runs log"] = "0";
                expected["artifact"] = "file too large to preview (>25 MB)";
            }
            // The file viewer takes no link out of the workspace.
            if (kind == Plant::EndlessDevice)
                expected["artifact"] = "path escapes the workspace";
            EXPECT_EQ(answer, expected.at(reader.name)) << reader.name << " " << static_cast<int>(kind);
        }
    }
}

// The two logs we append to, each through the operation that appends to it, with a record of
// `size` bytes or more.
struct LogWriter {
    char const* name;
    char const* log;
    char const* refusal; // what the error starts with
    std::function<Result<void>(fs::path const& workspace, std::size_t size)> write;
};

std::vector<LogWriter> log_writers() {
    return {
        {"runs", ".veyra/runs.jsonl", "runs open failed: ",
         [](fs::path const& workspace, std::size_t size) -> Result<void> {
             FinishedRun run;
             run.command = "echo " + std::string(size, 'r');
             run.status = "ok";
             TRY(append_run_record(workspace, std::move(run), std::nullopt));
             return {};
         }},
        // The recording reads the log's versions first, and that read refuses it already.
        {"provenance", ".veyra/provenance.jsonl", "",
         [](fs::path const& workspace, std::size_t size) -> Result<void> {
             FileEdit edit;
             edit.path = "notes.txt";
             edit.tool = "write";
             edit.content = std::string(size, 'p');
             TRY(record_provenance_entry(
                 workspace, std::move(edit), [] { return std::optional<EnvInfo>(); }, std::nullopt));
             return {};
         }},
        {"provenance append", ".veyra/provenance.jsonl", "provenance open failed: ",
         [](fs::path const& workspace, std::size_t size) -> Result<void> {
             TRY(make_provenance_dir(workspace));
             return append_provenance_lines(workspace, std::string(size, 'a') + "\n");
         }},
    };
}

// A file of a folder we did not make that we append to, as an import adds to its agent notes.
LogWriter const other_file{
    "agent notes", "AGENTS.md", "", [](fs::path const& workspace, std::size_t size) -> Result<void> {
        auto const folder = TRY(open_folder(workspace));
        return append_to_file_at(folder.get(), "AGENTS.md", std::string(size, 'n') + "\n");
    }};

// Empties a pipe and lets a writer that waits to open it in, so that a writer stuck on it returns
// and the test can report the hang instead of waiting for ever.
void release_pipe(fs::path const& pipe) {
    int const reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0)
        return;
    char buffer[65536];
    while (::read(reader, buffer, sizeof buffer) > 0) {
    }
    ::close(reader);
}

TEST(PlantedFiles, every_log_writer_refuses_a_pipe_or_a_link_in_the_logs_place_at_once) {
    enum class LogPlant { PipeWithReader, PipeWithoutReader, LinkToNull };
    for (LogWriter const& writer : log_writers()) {
        for (LogPlant const kind :
             {LogPlant::PipeWithReader, LogPlant::PipeWithoutReader, LogPlant::LinkToNull}) {
            // A small record fit the pipe and was lost; one larger than the pipe never returned.
            for (std::size_t const size : {std::size_t{100}, std::size_t{90'000}}) {
                std::string const label = std::string(writer.name) + " " +
                                          std::to_string(static_cast<int>(kind)) + " " + std::to_string(size);
                TempDir folder;
                fs::path const log = folder / writer.log;
                fs::create_directories(log.parent_path());
                int reader = -1;
                if (kind == LogPlant::LinkToNull) {
                    fs::create_symlink("/dev/null", log);
                } else {
                    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
                    if (kind == LogPlant::PipeWithReader)
                        reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                }
                std::promise<Result<void>> answered;
                auto answer = answered.get_future();
                std::thread recording([&] { answered.set_value(writer.write(folder.path(), size)); });
                // Generous for a loaded machine: what it catches is a writer that never returns.
                bool const hung = answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready;
                while (hung && answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
                    release_pipe(log);
                recording.join();
                if (reader >= 0)
                    ::close(reader);
                EXPECT_FALSE(hung) << label;
                auto const result = answer.get();
                ASSERT_FALSE(result) << label << ": a record to a pipe or a device was reported as kept";
                EXPECT_EQ(result.error().text(), writer.refusal + log.string() + " is not a regular file")
                    << label;

                // The refusal holds nothing up: a record in a healthy workspace is kept at once.
                TempDir healthy;
                auto const later = writer.write(healthy.path(), size);
                EXPECT_TRUE(later) << label << ": " << later.error().text();
            }
        }
    }
}

TEST(PlantedFiles, an_append_cut_short_by_a_full_disk_leaves_the_log_at_its_last_whole_record) {
    auto writers = log_writers();
    writers.push_back(other_file);
    for (LogWriter const& writer : writers) {
        TempDir folder;
        ASSERT_TRUE(writer.write(folder.path(), 10)) << writer.name;
        fs::path const log = folder / writer.log;
        std::string const before = read_text(log);
        Result<void> written = Error("not written");
        {
            // Room for part of the next record only.
            testing::FileSizeLimit const limit(static_cast<rlim_t>(fs::file_size(log) + 1000));
            written = writer.write(folder.path(), 20'000);
        }
        ASSERT_FALSE(written) << writer.name;
        EXPECT_TRUE(written.error().text().find("File too large") != std::string::npos)
            << writer.name << ": " << written.error().text();
        EXPECT_EQ(read_text(log), before) << writer.name << ": no torn record is kept";
        ASSERT_TRUE(writer.write(folder.path(), 10)) << writer.name << ": the next record is kept whole";
        EXPECT_TRUE(read_text(log).starts_with(before)) << writer.name;
        EXPECT_TRUE(read_text(log).ends_with("\n")) << writer.name;
    }
}

} // namespace
} // namespace tamsu
