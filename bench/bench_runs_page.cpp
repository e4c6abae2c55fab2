// One page of 50 runs of a workspace's run log of 300,000 runs, as `list_runs` and the gateway
// answer it, against the sqlite3 command-line program running the runs index's statement for the
// same page over an index of the same runs. The first page, which reads the whole log once, and a
// bare sqlite3 start are printed beside them.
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

long peak_kilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main() {
    using namespace tamsu;
    auto const root =
        std::filesystem::temp_directory_path() / ("tamsu-bench-runs-page-" + std::to_string(::getpid()));
    auto const workspace = root / "ws";
    std::filesystem::create_directories(workspace / ".veyra");
    {
        auto database = MUST(open_runs_index(root));
        fill(workspace / ".veyra/runs.jsonl", database);
    }
    auto const index = root / ".veyra/runs.db";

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

    auto const sqlite3 = [&](std::string const& statement) {
        platform::ProcessOptions options;
        options.program = "sqlite3";
        options.arguments = {index.string(), statement};
        auto const ran = platform::run_captured(options);
        if (!ran || !ran->status.success())
            std::abort();
    };
    auto const medians = bench::interleaved_medians(
        21, [&](int) { page(); },
        [&](int) { sqlite3("SELECT rowid, ts, json FROM runs ORDER BY ts DESC, rowid DESC LIMIT 51;"); });
    double const bare_start = bench::nanoseconds_per_call([&] { sqlite3("SELECT 1;"); });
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

    bench::print_ratio("runs page of 50 (300,000 runs)", medians.candidate_ns,
                       "sqlite3 CLI, the index's page query", medians.reference_ns);
    bench::print_ratio("runs page of 50 (300,000 runs)", medians.candidate_ns, "sqlite3 CLI, SELECT 1",
                       bare_start);
    bench::print_ratio("first runs page (reads the log once)", first, "sqlite3 CLI, the index's page query",
                       medians.reference_ns);
    std::printf("peak memory: %ld KB before the first page, %ld KB after it, %ld KB after %d more pages\n",
                before_first, after_first, after_pages, 21);
    std::printf("ten runs pages at once: %+ld KB at the peak above rest for a log not read yet, %+ld KB once "
                "read\n",
                ten_first, ten_later);
    std::filesystem::remove_all(root);
}
