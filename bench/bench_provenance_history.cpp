// Recording one version of a file and listing that file's versions in a workspace whose provenance
// log holds 2 GB of other files' records, against the same in a workspace whose log holds 2 MB:
// the file's own history is alike in both, so the ratio shows what the rest of the log costs.
#include "bench/harness.h"
#include "core/provenance/provenance_listing.h"
#include "core/provenance/provenance_recording.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t content_size = 900;
constexpr int own_versions = 20;

// A log of about `size` bytes of records of 2,000 other files, with the measured file's first
// versions spread through it.
fs::path workspace_with_log(fs::path const& root, std::string const& name, std::uint64_t size) {
    auto const workspace = root / name;
    fs::create_directories(workspace / ".veyra");
    std::ofstream(workspace / "notes.md", std::ios::binary) << "# notes\n";
    std::ofstream log(workspace / ".veyra/provenance.jsonl", std::ios::binary);
    tamsu::ProvenanceRecord record;
    record.ts = 1'700'000'000;
    record.tool = "write";
    record.content = std::string(content_size, 'c');
    std::string const first = tamsu::provenance_record_json(record);
    std::uint64_t const lines = size / (first.size() + 20);
    std::uint64_t const own_every = lines / own_versions;
    std::uint32_t own = 0;
    for (std::uint64_t index = 0; index < lines; ++index) {
        bool const mine = index % own_every == 0 && own < own_versions;
        record.path = mine ? "notes.md" : "data/file" + std::to_string(index % 2000) + ".csv";
        record.version = mine ? ++own : static_cast<std::uint32_t>(index / 2000 + 1);
        log << tamsu::provenance_record_json(record) << '\n';
    }
    return workspace;
}

void record_one(fs::path const& workspace) {
    tamsu::FileEdit edit{"notes.md",  "manual-edit", std::nullopt, std::nullopt,
                         "# notes\n", std::nullopt,  std::nullopt};
    auto const env = []() -> std::optional<tamsu::EnvInfo> {
        return tamsu::EnvInfo{{}, "linux-x86_64", "bench", {}, {}};
    };
    if (!tamsu::record_provenance_entry(workspace, std::move(edit), env, std::nullopt))
        std::abort();
}

void list_own(fs::path const& workspace) {
    auto const listed = tamsu::read_provenance_records(workspace, "notes.md");
    if (!listed || listed->size() < own_versions)
        std::abort();
    tamsu::bench::keep(*listed);
}

} // namespace

int main() {
    auto const root =
        fs::temp_directory_path() / ("tamsu-bench-provenance-history-" + std::to_string(::getpid()));
    auto const large = workspace_with_log(root, "large", 2'000'000'000);
    auto const small = workspace_with_log(root, "small", 2'000'000);
    // The first use of each log builds its index: once in a workspace's life, outside the clock.
    list_own(large);
    list_own(small);

    auto const recorded = tamsu::bench::interleaved_medians(
        21, [&](int) { record_one(large); }, [&](int) { record_one(small); });
    tamsu::bench::print_ratio("record_provenance_entry, 2 GB log", recorded.candidate_ns,
                              "the same, 2 MB log", recorded.reference_ns);
    auto const listed = tamsu::bench::interleaved_medians(
        21, [&](int) { list_own(large); }, [&](int) { list_own(small); });
    tamsu::bench::print_ratio("read_provenance_records, 2 GB log", listed.candidate_ns, "the same, 2 MB log",
                              listed.reference_ns);
    fs::remove_all(root);
}
