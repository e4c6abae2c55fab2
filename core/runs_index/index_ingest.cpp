#include "core/runs_index/index_ingest.h"

#include "core/provenance/provenance_record.h"
#include "core/runs/run_record.h"
#include "core/runs_index/index_workspaces.h"
#include "core/runs_index/runs_index_db.h"
#include "core/support/files.h"
#include "core/support/path_text.h"
#include "core/support/unicode_text.h"
#include "core/support/unique_fd.h"
#include "core/support/utf8.h"
#include "core/workspace/locations.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {

namespace {

constexpr char insert_run[] = "INSERT OR IGNORE INTO runs(run_id,ts,status,surface,session_id,command,json)\n"
                              "                 VALUES(?1,?2,?3,?4,?5,?6,?7)";
constexpr char insert_version[] =
    "INSERT OR IGNORE INTO artifact_versions(workspace,path,version,ts,tool,session_id,model,run_id)\n"
    "             VALUES(?1,?2,?3,?4,?5,?6,?7,?8)";

enum class LogKind { Runs, Provenance };

struct LogFile {
    std::filesystem::path path;
    LogKind kind;
    std::string key;
};

std::vector<LogFile> log_files(std::filesystem::path const& base) {
    std::vector<LogFile> files;
    auto const add = [&](std::filesystem::path path, LogKind kind) {
        std::string key = "wm:" + platform_string_to_text(path);
        files.push_back({std::move(path), kind, std::move(key)});
    };
    for (auto const& workspace : list_index_workspaces(base)) {
        add(workspace_data_dir(workspace) / "runs.jsonl", LogKind::Runs);
        add(workspace_data_dir(workspace) / "remote-runs.jsonl", LogKind::Runs);
    }
    for (auto const& workspace : list_index_workspaces(base))
        add(workspace_data_dir(workspace) / "provenance.jsonl", LogKind::Provenance);
    return files;
}

std::int64_t file_size_or_zero(std::filesystem::path const& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return 0;
    return static_cast<std::int64_t>(status.st_size);
}

// Whether the watermarks contradict the logs: a key of a log no longer listed, or a log shorter
// than what was consumed of it. Rows of watermarks that cannot be read count as contradicting.
Result<bool> index_is_stale(sqlite::Database& database, std::vector<LogFile> const& files) {
    std::set<std::string, std::less<>> expected;
    for (auto const& file : files)
        expected.insert(file.key);
    auto keys = TRY(database.prepare("SELECT key FROM meta WHERE key LIKE 'wm:%'"));
    while (true) {
        auto const stepped = keys.step();
        if (!stepped)
            return true;
        if (*stepped == sqlite::Step::Done)
            break;
        auto const key = keys.text(0);
        if (!key || !expected.contains(*key))
            return true;
    }
    for (auto const& file : files) {
        if (file_size_or_zero(file.path) < get_meta_value(database, file.key))
            return true;
    }
    return false;
}

// The stale check and its reset are one write transaction, so no other ingest can store a
// watermark between them or read one that the reset is about to remove.
Result<void> reset_if_stale(sqlite::Database& database, std::vector<LogFile> const& files) {
    auto transaction = TRY(sqlite::Transaction::begin(database, sqlite::TransactionKind::Immediate));
    if (TRY(index_is_stale(database, files))) {
        TRY(database.execute("DELETE FROM runs"));
        TRY(database.execute("DELETE FROM artifact_versions"));
        TRY(database.execute("DELETE FROM meta WHERE key LIKE 'wm:%'"));
    }
    return transaction.commit();
}

// The lines of text cut just before a line break, each without a carriage return before its break.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        std::size_t const end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            return lines;
        text.remove_prefix(end + 1);
    }
}

// Run lines are decoded leniently, so a damaged byte costs one character, not the run.
Result<void> insert_run_lines(sqlite::Database& database, std::string_view complete) {
    auto statement = TRY(database.prepare(insert_run));
    std::string const text = decode_utf8_lossy(complete);
    for (std::string_view line : split_lines(text)) {
        if (trim_white_space(line).empty())
            continue;
        auto const record = parse_run_record(line);
        if (!record)
            continue;
        TRY(statement.bind(1, std::string_view(record->run_id)));
        TRY(statement.bind(2, static_cast<std::int64_t>(record->ts)));
        TRY(statement.bind(3, std::string_view(record->status)));
        TRY(statement.bind(4, std::string_view(record->surface ? *record->surface : "local")));
        TRY(statement.bind(5, record->session_id));
        TRY(statement.bind(6, std::string_view(record->command)));
        TRY(statement.bind(7, line));
        TRY(statement.step());
        TRY(statement.reset());
    }
    return {};
}

// Only relative paths made of plain names are indexed, so no row points outside its workspace.
bool is_plain_relative_path(std::string_view path) {
    if (path.empty())
        return false;
    bool first = true;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view const part = path.substr(start, end - start);
        bool const leading_root = first && part.empty() && end < path.size();
        bool const drive =
            first && part.size() >= 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0]));
        if (leading_root || drive || (first && part == ".") || part == "..")
            return false;
        if (!part.empty())
            first = false;
        start = end + 1;
    }
    return true;
}

Result<void> insert_provenance_lines(sqlite::Database& database, std::string_view complete,
                                     std::string const& workspace) {
    auto statement = TRY(database.prepare(insert_version));
    std::size_t start = 0;
    while (start <= complete.size()) {
        std::size_t end = complete.find('\n', start);
        if (end == std::string_view::npos)
            end = complete.size();
        auto const record = parse_provenance_record(complete.substr(start, end - start));
        start = end + 1;
        if (!record || !is_plain_relative_path(record->path))
            continue;
        TRY(statement.bind(1, std::string_view(workspace)));
        TRY(statement.bind(2, std::string_view(record->path)));
        TRY(statement.bind(3, static_cast<std::int64_t>(record->version)));
        TRY(statement.bind(4, static_cast<std::int64_t>(record->ts)));
        TRY(statement.bind(5, std::string_view(record->tool)));
        TRY(statement.bind(6, record->session_id));
        TRY(statement.bind(7, record->model));
        TRY(statement.bind(8, record->run_id));
        TRY(statement.step());
        TRY(statement.reset());
    }
    return {};
}

// One piece of a log: its new rows and its new watermark commit together. The watermark is read
// inside the write transaction, so a reset by another ingest can never slip between reading it
// and storing the next one. Whether a whole piece was read, and so more may follow.
Result<bool> ingest_log_piece(sqlite::Database& database, LogFile const& file) {
    auto transaction = TRY(sqlite::Transaction::begin(database, sqlite::TransactionKind::Immediate));
    std::int64_t const offset = std::max<std::int64_t>(get_meta_value(database, file.key), 0);
    auto const data = read_log_piece(file.path, offset, log_piece_bytes);
    if (!data || data->empty())
        return false;
    bool const whole_piece = data->size() == log_piece_bytes;
    std::size_t const last_break = data->rfind('\n');
    std::size_t consumed = 0;
    if (last_break != std::string::npos) {
        std::string_view const complete = std::string_view(*data).substr(0, last_break);
        if (file.kind == LogKind::Runs) {
            TRY(insert_run_lines(database, complete));
        } else {
            auto const workspace = file.path.parent_path().parent_path();
            if (workspace.empty())
                return Error("invalid provenance path");
            TRY(insert_provenance_lines(database, complete, platform_string_to_text(workspace)));
        }
        consumed = last_break + 1;
    } else if (whole_piece) {
        // A line longer than a piece: passed over, its rest fails to read as a record.
        consumed = data->size();
    } else {
        return false; // a last line still being written waits for its line break
    }
    TRY(set_meta_value(database, file.key, offset + static_cast<std::int64_t>(consumed)));
    TRY(transaction.commit());
    return whole_piece;
}

Result<void> ingest_log(sqlite::Database& database, LogFile const& file) {
    while (TRY(ingest_log_piece(database, file))) {
    }
    return {};
}

} // namespace

std::optional<std::string> read_log_piece(std::filesystem::path const& file, std::int64_t offset,
                                          std::size_t most) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    std::string bytes(most, '\0');
    std::size_t got = 0;
    off_t at = offset < 0 ? 0 : offset;
    while (got < most) {
        ssize_t const read = ::pread(fd.get(), bytes.data() + got, most - got, at);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        got += static_cast<std::size_t>(read);
        at += read;
    }
    bytes.resize(got);
    return bytes;
}

Result<void> ingest_run_logs(sqlite::Database& database, std::filesystem::path const& base) {
    auto const files = log_files(base);
    TRY(reset_if_stale(database, files));
    for (auto const& file : files)
        TRY(ingest_log(database, file));
    return {};
}

} // namespace tamsu
