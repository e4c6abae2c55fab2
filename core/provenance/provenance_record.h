#pragma once

#include "core/support/json.h"
#include "core/support/result.h"
#include "core/support/strict_json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// The records of a workspace's provenance log, one JSON object per line. The JSON form is the same
// text in the log, in command replies and in gateway replies, so it is written byte for byte by
// hand-fixed rules and read back strictly.

struct VersionSnapshot {
    std::string path;
    std::uint64_t size = 0;
    std::string hash;

    bool operator==(VersionSnapshot const&) const = default;
};

struct PackageSnapshot {
    std::uint32_t count = 0;
    std::string hash;

    bool operator==(PackageSnapshot const&) const = default;
};

struct HardwareInfo {
    std::optional<std::string> cpu;
    std::optional<std::uint32_t> cores;
    std::optional<std::uint32_t> mem_gb;
    std::vector<std::string> gpu;
    std::optional<std::string> accelerator;

    bool operator==(HardwareInfo const&) const = default;
};

struct EnvInfo {
    std::optional<std::string> python;
    std::string platform;
    std::string app;
    std::optional<PackageSnapshot> packages;
    std::optional<HardwareInfo> hardware;

    bool operator==(EnvInfo const&) const = default;
};

struct ProvenanceRecord {
    std::string path;
    std::uint32_t version = 0;
    std::uint64_t ts = 0;
    std::string tool;
    std::optional<std::string> session_id;
    std::optional<std::string> model;
    std::optional<std::string> content;
    std::optional<std::string> diff;
    std::optional<std::string> log;
    std::optional<EnvInfo> env;
    std::optional<std::string> run_id;
    std::optional<VersionSnapshot> snapshot;

    bool operator==(ProvenanceRecord const&) const = default;
};

// The record as a JSON value whose compact form is `provenance_record_json`.
Json provenance_record_value(ProvenanceRecord const& record);

// The environment as a JSON value, as records (and run records) hold it.
Json env_info_value(EnvInfo const& env);

// An environment object read strictly; none when it is not one.
std::optional<EnvInfo> read_env_info(StrictObjectReader reader);

// The compact JSON text of a record, without a line end: keys in their fixed order, absent
// optionals left out (never null), no white space.
std::string provenance_record_json(ProvenanceRecord const& record);

// One log line read strictly: one object, known keys once each, exact types and integer widths;
// unknown keys are ignored. None when the line is not such a record.
std::optional<ProvenanceRecord> parse_provenance_record(std::string_view line);

// Every well-formed line of a log, in file order; a missing file gives none. A log that cannot be
// read, or is no regular file, is an error that names it: an empty history would be a false one.
Result<std::vector<ProvenanceRecord>> read_provenance_log(std::filesystem::path const& log_path);

// The log of a workspace: .veyra/provenance.jsonl.
std::filesystem::path provenance_log_path(std::filesystem::path const& workspace);

} // namespace tamsu
