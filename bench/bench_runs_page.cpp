// One page of 50 runs of a workspace's run log of 300,000 runs, as `list_runs` and the gateway
// answer it, against the sqlite3 command-line program running the runs index's statement for the
// same page over an index of the same runs. The first page after a start is timed in a fresh
// process each round (this program started again to answer one page) against sqlite3 started the
// same way; later pages in this process. The page that first makes the log's offset index, bare
// starts of both programs and the memory of ten first pages at once are printed beside them.
#include "bench/harness.h"
#include "bench/memory_use.h"
#include "core/runs/run_list_page.h"
#include "core/runs/run_record.h"
#include "core/runs_index/runs_index_db.h"
#include "tamsu/platform/process.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int run_count = 300'000;
constexpr std::uint64_t page_size = 50;

tamsu::RunRecord run_number(int i) {
    char const* const statuses[] = {"ok", "error", "cancelled", "timeout"};
    tamsu::RunRecord record;
    record.run_id = "run_" + std::to_string(i);
    record.ts = 1'700'000'000 + static_cast<std::uint64_t>(i / 3);
    record.status = statuses[i % 4];
    record.surface = "local";
    record.session_id = "ses-" + std::to_string(i % 100);
    record.command = "python train.py --seed " + std::to_string(i);
    record.outputs.push_back(
        {"results/out-" + std::to_string(i) + ".csv", "sha256:" + std::string(64, 'a'), 1234});
    return record;
}

void fill(std::filesystem::path const& log, tamsu::sqlite::Database& database) {
    std::ofstream out(log, std::ios::binary);
    auto transaction =
        MUST(tamsu::sqlite::Transaction::begin(database, tamsu::sqlite::TransactionKind::Immediate));
    auto insert = MUST(database.prepare("INSERT INTO runs(run_id,ts,status,surface,session_id,command,json) "
                                        "VALUES(?1,?2,?3,?4,?5,?6,?7)"));
    for (int i = 0; i < run_count; ++i) {
        auto const record = run_number(i);
        std::string const line = tamsu::serialize_run_record(record);
        out << line << '\n';
        MUST(insert.bind(1, std::string_view(record.run_id)));
        MUST(insert.bind(2, static_cast<std::int64_t>(record.ts)));
        MUST(insert.bind(3, std::string_view(record.status)));
        MUST(insert.bind(4, record.surface));
        MUST(insert.bind(5, record.session_id));
        MUST(insert.bind(6, std::string_view(record.command)));
        MUST(insert.bind(7, std::string_view(line)));
        MUST(insert.step());
        MUST(insert.reset());
    }
    MUST(transaction.commit());
}

// Started again with these arguments, the program answers one first page and exits, printing its
// peak memory; or only prints it. (The peak of the process image, not rusage's, which counts what
// the parent had when it forked.)
constexpr char page_argument[] = "--one-page";
constexpr char bare_argument[] = "--bare";

long peak_kilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int one_page(std::filesystem::path const& workspace) {
    auto const listed = tamsu::list_workspace_run_page(workspace, page_size, std::nullopt);
    if (!listed || listed->runs.size() != page_size || listed->total != run_count)
        return 1;
    std::printf("%ld\n", tamsu::bench::peak_resident_kilobytes());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tamsu;
    if (argc == 3 && std::string_view(argv[1]) == page_argument)
        return one_page(argv[2]);
    if (argc == 2 && std::string_view(argv[1]) == bare_argument) {
        std::printf("%ld\n", bench::peak_resident_kilobytes());
        return 0;
    }
    auto const self = std::filesystem::read_symlink("/proc/self/exe");
    auto const root =
        std::filesystem::temp_directory_path() / ("tamsu-bench-runs-page-" + std::to_string(::getpid()));
    auto const workspace = root / "ws";
    std::filesystem::create_directories(workspace / ".veyra");
    {
        auto database = MUST(open_runs_index(root));
        fill(workspace / ".veyra/runs.jsonl", database);
    }
    auto const index = root / ".veyra/runs.db";

    // A whole process, its standard output (a peak memory in KB for ours) the answer.
    auto const process = [](std::filesystem::path const& program, std::vector<std::string> arguments) {
        platform::ProcessOptions options;
        options.program = program;
        options.arguments = std::move(arguments);
        auto const ran = platform::run_captured(options);
        if (!ran || !ran->status.success())
            std::abort();
        return ran->stdout_text;
    };
    auto const fresh_page = [&] { return std::stol(process(self, {page_argument, workspace.string()})); };
    auto const sqlite3 = [&](std::string const& statement) {
        process("sqlite3", {index.string(), statement});
    };
    std::string const page_query = "SELECT rowid, ts, json FROM runs ORDER BY ts DESC, rowid DESC LIMIT 51;";

    // The page that finds no offset index and makes it, as after an upgrade or a lost data folder.
    auto const making_start = clock_type::now();
    fresh_page();
    double const making = std::chrono::duration<double, std::nano>(clock_type::now() - making_start).count();
    auto const cold = bench::interleaved_medians(
        21, [&](int) { fresh_page(); }, [&](int) { sqlite3(page_query); });
    auto const bare = bench::interleaved_medians(
        21, [&](int) { process(self, {bare_argument}); }, [&](int) { sqlite3("SELECT 1;"); });

    auto const page_of = [&](std::filesystem::path const& runs_workspace) {
        auto const listed = MUST(list_workspace_run_page(runs_workspace, page_size, std::nullopt));
        if (listed.runs.size() != page_size || listed.total != run_count)
            std::abort();
        bench::keep(listed);
    };
    auto const page = [&] { page_of(workspace); };
    long const before_first = peak_kilobytes();
    auto const first_start = clock_type::now();
    page();
    double const first = std::chrono::duration<double, std::nano>(clock_type::now() - first_start).count();
    long const after_first = peak_kilobytes();

    auto const medians = bench::interleaved_medians(
        21, [&](int) { page(); }, [&](int) { sqlite3(page_query); });
    long const after_pages = peak_kilobytes();

    // Ten pages at once over a second workspace whose log no page has read yet, then ten more once
    // it has been read, each above what was resident just before.
    auto const other = root / "other";
    std::filesystem::create_directories(other / ".veyra");
    std::filesystem::copy_file(workspace / ".veyra/runs.jsonl", other / ".veyra/runs.jsonl");
    auto const ten_at_once_kilobytes = [&] {
        long const rest = bench::resident_kilobytes();
        bench::reset_peak_memory();
        std::vector<std::thread> pages;
        for (int i = 0; i < 10; ++i)
            pages.emplace_back([&] { page_of(other); });
        for (auto& thread : pages)
            thread.join();
        return bench::peak_resident_kilobytes() - rest;
    };
    long const ten_first = ten_at_once_kilobytes();
    long const ten_later = ten_at_once_kilobytes();
    // Ten fresh processes answering a first page at once, above ten that only start.
    auto const ten_processes_kilobytes = [&](std::vector<std::string> const& arguments) {
        std::vector<std::thread> started;
        std::vector<long> peaks(10);
        for (int i = 0; i < 10; ++i)
            started.emplace_back([&, i] { peaks[i] = std::stol(process(self, arguments)); });
        for (auto& thread : started)
            thread.join();
        long sum = 0;
        for (long const peak : peaks)
            sum += peak;
        return sum;
    };
    long const ten_processes = ten_processes_kilobytes({page_argument, workspace.string()}) -
                               ten_processes_kilobytes({bare_argument});

    bench::print_ratio("runs page of 50 (300,000 runs)", medians.candidate_ns,
                       "sqlite3 CLI, the index's page query", medians.reference_ns);
    bench::print_ratio("first runs page, fresh process", cold.candidate_ns,
                       "sqlite3 CLI, the index's page query", cold.reference_ns);
    bench::print_ratio("bare start of this program", bare.candidate_ns, "sqlite3 CLI, SELECT 1",
                       bare.reference_ns);
    bench::print_ratio("first page making the offset index", making, "sqlite3 CLI, the index's page query",
                       cold.reference_ns);
    bench::print_ratio("first runs page in this process", first, "sqlite3 CLI, the index's page query",
                       medians.reference_ns);
    std::printf("peak memory: %ld KB before the first page, %ld KB after it, %ld KB after %d more pages\n",
                before_first, after_first, after_pages, 21);
    std::printf(
        "ten runs pages at once: %+ld KB at the peak above rest for a log not indexed yet, %+ld KB once "
        "indexed\n",
        ten_first, ten_later);
    std::printf("ten fresh processes each answering a first page at once: %+ld KB of peaks above ten bare "
                "starts\n",
                ten_processes);
    std::filesystem::remove_all(root);
}
