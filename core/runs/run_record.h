#pragma once

#include "core/provenance/provenance_record.h"
#include "core/support/json.h"
#include "core/support/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// One line of a workspace's run logs (.veyra/runs.jsonl, .veyra/remote-runs.jsonl). The same
// JSON text is the log line, the command reply and the gateway reply, so it is written by fixed
// rules and read back strictly.

// One script, input or output file of a run.
struct RunArtifact {
    std::string path;
    std::optional<std::string> hash;
    std::uint64_t size = 0;

    bool operator==(RunArtifact const&) const = default;
};

struct RunRecord {
    std::string run_id;
    std::uint64_t ts = 0;
    std::optional<std::string> session_id;
    std::optional<std::string> model;
    std::string command;
    std::optional<std::string> surface;
    std::optional<std::string> host;
    std::optional<std::string> job_id;
    std::optional<std::string> remote_hardware;
    std::string status;
    std::optional<std::uint64_t> wall_ms;
    std::vector<RunArtifact> code;
    std::vector<RunArtifact> inputs;
    std::vector<RunArtifact> outputs;
    std::optional<std::string> log_hash;
    std::optional<EnvInfo> env;

    bool operator==(RunRecord const&) const = default;
};

// The record as a JSON value whose compact form is `serialize_run_record`.
Json run_record_value(RunRecord const& record);

// The compact JSON text, without a line end.
std::string serialize_run_record(RunRecord const& record);

// One log line read strictly. `ts` must also fit a signed 64-bit integer, the widest the runs
// index can store and order.
Result<RunRecord> parse_run_record(std::string_view line);

} // namespace tamsu
