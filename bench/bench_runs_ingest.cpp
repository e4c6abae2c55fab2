// Indexing a run log of 1,000,000 runs into a fresh runs index, against the sqlite3 command-line
// program running the same inserts into the same schema in one transaction, and the peak memory
// of the process while it indexes.
#include "bench/harness.h"
#include "core/runs/run_record.h"
#include "core/runs_index/index_ingest.h"
#include "core/runs_index/runs_index_db.h"
#include "tamsu/platform/process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

// Both the log and the row checks use this count, but the printed label spells out 1,000,000 as
// text, so change the two together.
constexpr int run_count = 1'000'000;

// The index's own schema, written out for the reference.
constexpr char schema[] = "PRAGMA journal_mode=WAL;"
                          "CREATE TABLE meta (key TEXT PRIMARY KEY, value INTEGER);"
                          "CREATE TABLE runs ("
                          "run_id TEXT PRIMARY KEY, ts INTEGER NOT NULL, status TEXT, surface TEXT, "
                          "session_id TEXT, command TEXT, json TEXT NOT NULL);"
                          "CREATE INDEX idx_runs_ts ON runs(ts DESC);"
                          "CREATE INDEX idx_runs_status ON runs(status);"
                          "CREATE INDEX idx_runs_surface ON runs(surface);"
                          "CREATE INDEX idx_runs_session ON runs(session_id);"
                          "CREATE TABLE artifact_versions ("
                          "workspace TEXT NOT NULL, path TEXT NOT NULL, version INTEGER NOT NULL, "
                          "ts INTEGER NOT NULL, tool TEXT NOT NULL, session_id TEXT, model TEXT, "
                          "run_id TEXT, PRIMARY KEY(workspace, path, version));"
                          "CREATE INDEX idx_artifact_ts ON artifact_versions(ts DESC);\n";

// Makes an SQL string literal by doubling each single quote inside the text: it's becomes 'it''s'.
// The double quotes of a JSON line need no escaping within such a literal.
std::string sql_text(std::string_view text) {
    std::string quoted = "'";
    for (char const c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

// Everything in a record follows from i, so each execution indexes the same data. Run 7, for
// example, gets status "timeout" (7 % 4 = 3), surface "remote" (7 % 3 = 1) and session "ses-7". As
// 3 and 4 share no factor, all twelve pairs of status and surface turn up in every twelve runs.
tamsu::RunRecord make_record(int i) {
    char const* const statuses[] = {"ok", "error", "cancelled", "timeout"};
    char const* const surfaces[] = {"local", "remote", "ssh"};
    tamsu::RunRecord record;
    record.run_id = "run-" + std::to_string(i);
    // Integer division gives three neighbouring runs one timestamp: runs 0 to 2 get 1,700,000,000
    // and run 3 gets 1,700,000,001.
    record.ts = 1'700'000'000 + static_cast<std::uint64_t>(i / 3);
    record.session_id = "ses-" + std::to_string(i % 100);
    record.model = "model-a";
    record.command = "python train.py --seed " + std::to_string(i);
    record.surface = surfaces[i % 3];
    record.status = statuses[i % 4];
    record.wall_ms = static_cast<std::uint64_t>(i % 5000);
    record.code.push_back({"train.py", "sha256:" + std::string(64, 'a'), 2048});
    record.outputs.push_back({"out/result-" + std::to_string(i) + ".csv", std::nullopt, 512});
    return record;
}

// The run log as the runs recorder writes it, and the reference's script of the same rows.
void write_inputs(std::filesystem::path const& log, std::filesystem::path const& script) {
    std::ofstream lines(log, std::ios::binary);
    std::ofstream sql(script, std::ios::binary);
    // The schema has to come before BEGIN, because SQLite cannot switch to WAL inside a
    // transaction. The single transaction spares the reference a commit for every row.
    sql << schema << "BEGIN;\n";
    for (int i = 0; i < run_count; ++i) {
        auto const record = make_record(i);
        // Serialized once and used twice: as the line of the log and as the json column of the
        // reference's row.
        auto const line = tamsu::serialize_run_record(record);
        lines << line << '\n';
        // Run ids are unique here, so OR IGNORE drops no row and the final count must equal
        // run_count. The dereferences below rely on make_record always setting surface and
        // session_id.
        sql << "INSERT OR IGNORE INTO runs(run_id,ts,status,surface,session_id,command,json) VALUES("
            << sql_text(record.run_id) << ',' << record.ts << ',' << sql_text(record.status) << ','
            << sql_text(*record.surface) << ',' << sql_text(*record.session_id) << ','
            << sql_text(record.command) << ',' << sql_text(line) << ");\n";
    }
    sql << "COMMIT;\n";
    if (!lines || !sql)
        std::abort();
}

// The empty suffix stands for the database file itself. The side files go with it, so that no
// leftover WAL or journal sits beside a new database of the same name. A file that is not there is
// no error.
void remove_database(std::filesystem::path const& file) {
    for (char const* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(file.string() + suffix);
}

// A field of /proc/self/status in kB.
long status_kb(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon must follow the name directly, so a field whose name merely begins with the
        // wanted one is passed over. strtol then skips the blanks and stops before the unit.
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    std::abort();
}

// Starts a new peak of the resident set, so VmHWM tells the peak of what follows.
void reset_peak_memory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The flush makes the write happen now, so the check below sees a refusal by the kernel;
    // otherwise the byte could wait in the buffer until the stream closes.
    clear.flush();
    if (!clear)
        std::abort();
}

} // namespace

int main() {
    using namespace tamsu;
    auto const root =
        std::filesystem::temp_directory_path() / ("tamsu-bench-ingest-" + std::to_string(::getpid()));
    auto const base = root / "base";
    // The folder must exist before write_inputs runs, since opening an output stream does not
    // create directories.
    std::filesystem::create_directories(base / ".veyra");
    auto const index = base / ".veyra/runs.db";
    auto const reference_file = root / "reference.db";
    auto const script = root / "inserts.sql";
    write_inputs(base / ".veyra/runs.jsonl", script);

    // Deletes the previous index first, so each call indexes the whole log from nothing rather
    // than finding its rows already there.
    auto const ingest = [&] {
        remove_database(index);
        auto database = MUST(open_runs_index(base));
        MUST(ingest_run_logs(database, base));
    };
    // Counts the rows through a separate sqlite3 process and compares its whole output, newline
    // included, so a failed start, an error or a wrong count all end the benchmark.
    auto const check_rows = [&](std::filesystem::path const& file) {
        platform::ProcessOptions options;
        options.program = "sqlite3";
        options.arguments = {file.string(), "SELECT COUNT(*) FROM runs;"};
        options.stdout_mode = platform::Stdio::Pipe;
        auto const ran = platform::run_captured(options);
        if (!ran || !ran->status.success() || ran->stdout_text != std::to_string(run_count) + "\n")
            std::abort();
    };

    // The first ingest also gives the peak memory; rounds after it give the best time.
    reset_peak_memory();
    // Read after the reset and before the ingest. The peak includes what was already resident, so
    // this figure is printed beside it.
    long const before_kb = status_kb("VmRSS");
    ingest();
    // Read before the row check and the timed rounds, so the peak covers the first ingest alone.
    long const peak_kb = status_kb("VmHWM");
    check_rows(index);

    int const rounds = 3;
    // Larger than any real duration, so the first round always replaces it.
    double candidate = 1e300;
    double reference = 1e300;
    for (int round = 0; round < rounds; ++round) {
        auto start = clock_type::now();
        ingest();
        candidate =
            std::min(candidate, std::chrono::duration<double, std::nano>(clock_type::now() - start).count());

        // The script's CREATE TABLE statements would fail on an existing database, so the last
        // round's file goes first, before the clock starts.
        remove_database(reference_file);
        platform::ProcessOptions options;
        options.program = "sqlite3";
        options.arguments = {reference_file.string(), ".read " + script.string()};
        start = clock_type::now();
        auto const ran = platform::run_captured(options);
        reference =
            std::min(reference, std::chrono::duration<double, std::nano>(clock_type::now() - start).count());
        if (!ran || !ran->status.success())
            std::abort();
    }
    // Each round replaced the reference file, so this counts the rows of the last one.
    check_rows(reference_file);

    bench::print_ratio("runs ingest (1,000,000 runs)", candidate, "sqlite3 CLI, same inserts", reference);
    std::printf("%-40s %12ld kB  (%ld kB resident before it)\n", "runs ingest peak resident memory", peak_kb,
                before_kb);
    std::filesystem::remove_all(root);
}
