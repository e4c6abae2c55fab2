// Recording versions against the durable floor of the same work by hand: sha256sum of the file,
// cp to the copy, and sync of the copy and its folder. Once for one 5 MB file (environment cache
// warm), once for a run that wrote 1,000 files of 10 KB, all recorded in one burst.
#include "bench/harness.h"
#include "core/provenance/environment_capture.h"
#include "core/provenance/provenance_recording.h"
#include "tamsu/platform/process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs two comparisons in turn under one temporary folder: repeated recordings of a single large
// file in one workspace, then bursts of small files in a new workspace per round. In both, the
// manual side starts separate programs for hashing, copying and syncing, so its time includes
// starting those processes. Preparation is handed to the timing helper as a separate step, and a
// failure on either side aborts, so no median is printed from broken rounds.
constexpr int burst_files = 1'000;

// Waits for the program to end and aborts unless it succeeded. The arguments are taken by value,
// so a caller can go on extending its own list afterwards.
void run_program(std::string program, std::vector<std::string> arguments) {
    tamsu::platform::ProcessOptions options;
    options.program = std::move(program);
    options.arguments = std::move(arguments);
    auto const ran = tamsu::platform::run_captured(options);
    if (!ran || !ran->status.success())
        std::abort();
}

void write_file(fs::path const& path, std::size_t size, char fill) {
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
}

void one_large_file(fs::path const& root) {
    auto const workspace = root / "large";
    fs::create_directories(workspace / "data");
    auto const file = workspace / "data/out.bin";
    write_file(file, 5'000'000, 'r');

    std::optional<std::string> const python = std::string("python3");
    (void)tamsu::capture_environment(workspace, "bench", std::nullopt, python); // warms the caches
    // The round number is unused: the same unchanged file is recorded again in the same workspace.
    // The edit is built anew each time because the call moves it away.
    auto const record = [&](int) {
        tamsu::FileEdit edit{"data/out.bin", "bench",      std::nullopt, std::nullopt,
                             std::nullopt,   std::nullopt, std::nullopt};
        auto const capture = [&]() -> std::optional<tamsu::EnvInfo> {
            return tamsu::capture_environment(workspace, "bench", std::nullopt, python);
        };
        auto const recorded =
            tamsu::record_provenance_entry(workspace, std::move(edit), capture, std::nullopt);
        // A record without a snapshot would lack the work that the manual copy is compared with,
        // so it ends the run.
        if (!recorded || !recorded->snapshot)
            std::abort();
    };
    // A folder per round makes cp create a new file each time instead of overwriting the last
    // copy.
    auto const by_hand = [&](int round) {
        auto const folder = root / ("large-copies" + std::to_string(round));
        fs::create_directories(folder);
        auto const copy = (folder / "out.bin").string();
        run_program("sha256sum", {file.string()});
        run_program("cp", {file.string(), copy});
        run_program("sync", {copy, folder.string()});
    };
    // The last argument flushes pending writes, so that those left by earlier work are not charged
    // to a timed step.
    auto const times = tamsu::bench::interleaved_medians(21, record, by_hand, [](int) { ::sync(); });
    tamsu::bench::print_ratio("record_provenance_entry (5 MB)", times.candidate_ns, "sha256sum + cp + sync",
                              times.reference_ns);
}

// Each round records into a workspace of its own, so that every burst meets the same log and store.
void burst_of_small_files(fs::path const& root) {
    // Outputs are paths relative to a workspace, as the recording call takes them, while sources
    // are full paths, as the external programs need them.
    std::vector<std::string> outputs;
    std::vector<std::string> sources;
    auto const sources_folder = root / "burst-sources";
    fs::create_directories(sources_folder);
    for (int index = 0; index < burst_files; ++index) {
        outputs.push_back("data/f" + std::to_string(index) + ".csv");
        sources.push_back((sources_folder / ("f" + std::to_string(index) + ".csv")).string());
        // The fill letter repeats after 26 files, so f0 and f26 hold the same bytes and the 1,000
        // files have 26 distinct contents.
        write_file(sources.back(), 10'000, static_cast<char>('a' + index % 26));
    }
    auto const workspace_of = [&](int round) { return root / ("burst" + std::to_string(round)); };
    // Must run before the round's recording, which expects the output files to be in that round's
    // workspace already.
    auto const prepare = [&](int round) {
        auto const data = workspace_of(round) / "data";
        fs::create_directories(data);
        for (auto const& source : sources)
            fs::copy_file(source, data / fs::path(source).filename());
        ::sync();
    };
    tamsu::RunOrigin const origin{"run-1", std::nullopt, std::nullopt, std::string("python3 make.py"),
                                  std::nullopt};
    auto const record = [&](int round) {
        if (!tamsu::record_run_output_provenance(workspace_of(round), outputs, origin))
            std::abort();
    };
    // One process per step handles the whole burst. The list of sources serves sha256sum as it is,
    // and with the folder appended it becomes cp's many-files-into-a-folder form. The sync then
    // names 1,001 paths: the 1,000 copies and their folder, whose new entries must reach the disk
    // too.
    auto const by_hand = [&](int round) {
        auto const folder = workspace_of(round) / "copies";
        fs::create_directories(folder);
        std::vector<std::string> copies;
        for (auto const& output : outputs)
            copies.push_back((folder / fs::path(output).filename()).string());
        std::vector<std::string> arguments = sources;
        run_program("sha256sum", arguments);
        arguments.push_back(folder.string());
        run_program("cp", arguments);
        copies.push_back(folder.string());
        run_program("sync", copies);
    };
    auto const times = tamsu::bench::interleaved_medians(9, record, by_hand, prepare);
    tamsu::bench::print_ratio("record_run_output_provenance (1,000 x 10 KB)", times.candidate_ns,
                              "sha256sum + cp + sync", times.reference_ns);
}

} // namespace

// The process id in the folder's name keeps runs side by side apart.
int main() {
    auto const root = fs::temp_directory_path() / ("tamsu-bench-provenance-" + std::to_string(::getpid()));
    fs::create_directories(root);
    one_large_file(root);
    burst_of_small_files(root);
    fs::remove_all(root);
}
