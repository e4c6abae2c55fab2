#pragma once

#include "core/provenance/provenance_recording.h"
#include "core/runs/run_record.h"
#include "core/support/result.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tamsu {

// A finished command run as the front end reports it.
struct FinishedRun {
    std::string command;
    std::optional<std::string> log;
    std::optional<std::uint64_t> started_at; // milliseconds since the epoch
    std::optional<std::uint64_t> ended_at;
    std::string status;
    std::optional<std::string> surface;
    std::optional<std::string> session_id;
    std::optional<std::string> model;
};

// "run_" and 16 hexadecimal digits, different for every run, even of one command started in the
// same millisecond.
std::string new_run_id(std::uint64_t start_ms, std::string const& command);

// The longest stored run log kept whole, in UTF-8 bytes.
constexpr std::size_t stored_run_log_limit = 200'000;

// The log text as stored: whole, or cut at a character boundary and marked "… [truncated]".
std::string stored_run_log_text(std::string log);

// Stores a log under .veyra/logs/<id>.txt, written once through a temporary file and a rename;
// its id, or "log not stored: " and the cause.
Result<std::string> store_run_log(std::filesystem::path const& workspace, std::string const& text);

// A recorded run, and those of its outputs that got no version, each with why.
struct RecordedRun {
    RunRecord record;
    std::vector<UnversionedOutput> unversioned;
};

// Appends one run record to .veyra/runs.jsonl with its files, stored log and environment, and the
// provenance of the outputs of an "ok" run. A log that cannot be stored fails the recording before
// anything is appended. Outputs whose versions could not be recorded are named in the answer, so
// the run is never taken for fully recorded. The caller holds the run lock and the provenance lock.
Result<RecordedRun> append_run_record(std::filesystem::path const& workspace, FinishedRun run,
                                      std::optional<EnvInfo> env);

} // namespace tamsu
