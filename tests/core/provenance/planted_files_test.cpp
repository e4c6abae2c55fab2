#include "core/provenance/environment_capture.h"
#include "core/provenance/provenance_record.h"
#include "core/provenance/versions_store.h"
#include "core/runs/run_list_page.h"
#include "core/runs/run_listing.h"
#include "core/support/files.h"
#include "core/usage/log_line_reader.h"
#include "core/workspace/locations.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

// Every reader of a file that someone else may have planted in a workspace or the home folder,
// over the three plants that hung or exhausted the application: a named pipe, the endless
// /dev/zero behind a link, and a file over the limit. Each answers at once.

namespace tamsu {
namespace {

namespace fs = std::filesystem;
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
             return std::to_string(read_provenance_log(provenance_log_path(workspace)).size());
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
                                                  {"runs log", "0"},
                                                  {"provenance log", "0"},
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
            // The agent logs are read line by line: the one endless line is skipped.
            if (kind == Plant::Oversized)
                expected["agent log"] = "0 lines, 1 skipped";
            EXPECT_EQ(answer, expected.at(reader.name)) << reader.name << " " << static_cast<int>(kind);
        }
    }
}

} // namespace
} // namespace tamsu
