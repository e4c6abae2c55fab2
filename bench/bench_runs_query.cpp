// A faceted runs query (page, count and both facets) over 1,000,000 indexed runs, against the
// sqlite3 command-line program running the same statements on the same file.
#include "bench/harness.h"
#include "core/runs/run_record.h"
#include "core/runs_index/run_query.h"
#include "core/runs_index/runs_index_db.h"
#include "tamsu/platform/process.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

// Run i has status "error" when i % 4 is 1 and surface "remote" when i % 3 is 1, so the
// benchmark's filter matches when i % 12 is 1: runs 1, 13, 25 and so on, 83,334 in all.
constexpr int run_count = 1'000'000;

// Keeps the fastest round in nanoseconds, as other load on the machine can only lengthen a round.
// With zero rounds it would return the starting 1e300.
template <typename Call> double best_of(int rounds, Call call) {
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        auto const start = clock_type::now();
        call();
        best = std::min(best, std::chrono::duration<double, std::nano>(clock_type::now() - start).count());
    }
    return best;
}

// Inserts rows straight into the index without a run log, all in one transaction, so there is one
// commit instead of a million.
void fill(tamsu::sqlite::Database& database) {
    char const* const statuses[] = {"ok", "error", "cancelled", "timeout"};
    char const* const surfaces[] = {"local", "remote", "ssh"};
    auto transaction =
        MUST(tamsu::sqlite::Transaction::begin(database, tamsu::sqlite::TransactionKind::Immediate));
    // Prepared once and reused for every row, so the SQL is parsed a single time.
    auto insert = MUST(database.prepare("INSERT INTO runs(run_id,ts,status,surface,session_id,command,json) "
                                        "VALUES(?1,?2,?3,?4,?5,?6,?7)"));
    for (int i = 0; i < run_count; ++i) {
        tamsu::RunRecord record;
        record.run_id = "run-" + std::to_string(i);
        // Three neighbouring runs share a timestamp, so ts alone does not order the table; the
        // page statement adds rowid to settle ties.
        record.ts = 1'700'000'000 + static_cast<std::uint64_t>(i / 3);
        record.status = statuses[i % 4];
        record.surface = surfaces[i % 3];
        record.session_id = "ses-" + std::to_string(i % 100);
        record.command = "python train.py --seed " + std::to_string(i);
        MUST(insert.bind(1, std::string_view(record.run_id)));
        MUST(insert.bind(2, static_cast<std::int64_t>(record.ts)));
        MUST(insert.bind(3, std::string_view(record.status)));
        MUST(insert.bind(4, record.surface));
        MUST(insert.bind(5, record.session_id));
        MUST(insert.bind(6, std::string_view(record.command)));
        MUST(insert.bind(7, std::string_view(tamsu::serialize_run_record(record))));
        MUST(insert.step());
        // SQLite refuses new bindings on a statement that has been stepped and not reset. Old
        // values survive a reset, but all seven are bound again for each row.
        MUST(insert.reset());
    }
    MUST(transaction.commit());
}

} // namespace

int main() {
    using namespace tamsu;
    auto const root =
        std::filesystem::temp_directory_path() / ("tamsu-bench-runs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    {
        // The block ends the filling connection's life before any timing, so both sides open the
        // finished file for themselves.
        auto database = MUST(open_runs_index(root));
        fill(database);
    }
    auto const file = root / ".veyra/runs.db";

    // The page and the count use both filters, while each facet in the script below leaves out its
    // own column's: the status counts are filtered by surface only, and the surface counts by
    // status only.
    RunQuery query;
    query.status = "error";
    query.surface = "remote";
    query.limit = 50;
    // The same four statements, with the values written in where the query binds them.
    std::string const script =
        "SELECT rowid, ts, json FROM runs WHERE status = 'error' AND surface = 'remote' "
        "ORDER BY ts DESC, rowid DESC LIMIT 51;"
        "SELECT COUNT(*) FROM runs WHERE status = 'error' AND surface = 'remote';"
        "SELECT COALESCE(status,'') v, COUNT(*) c FROM runs WHERE surface = 'remote' "
        "GROUP BY status ORDER BY c DESC;"
        "SELECT COALESCE(surface,'') v, COUNT(*) c FROM runs WHERE status = 'error' "
        "GROUP BY surface ORDER BY c DESC;";

    int const rounds = 7;
    double const candidate = best_of(rounds, [&] {
        // Opened anew in every round, so the time includes opening the index, as the sqlite3
        // process must also do.
        auto database = MUST(open_runs_index(root));
        auto page = MUST(query_run_page(database, query));
        // With 83,334 matches a page of 50 must be full; fewer rows or a zero total would mean the
        // query did less work than the reference.
        if (page.rows.size() != 50 || page.total == 0)
            std::abort();
        bench::keep(page);
    });
    // Each round starts a new sqlite3 process, so this time holds the program's start and exit as
    // well as the four statements.
    double const reference = best_of(rounds, [&] {
        platform::ProcessOptions options;
        options.program = "sqlite3";
        options.arguments = {file.string(), script};
        auto const ran = platform::run_captured(options);
        if (!ran || !ran->status.success())
            std::abort();
    });
    bench::print_ratio("faceted runs query (1,000,000 runs)", candidate, "sqlite3 CLI, same SQL", reference);
    std::filesystem::remove_all(root);
}
