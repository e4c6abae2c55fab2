#include "core/provenance/provenance_record.h"

#include "core/support/files.h"
#include "core/support/json.h"
#include "core/support/log_lines.h"
#include "core/support/strict_json.h"
#include "core/support/utf8.h"
#include "core/workspace/locations.h"

#include <limits>
#include <utility>

namespace tamsu {

namespace {

Json snapshot_json(VersionSnapshot const& snapshot) {
    Json json = Json::object();
    json["path"] = snapshot.path;
    json["size"] = snapshot.size;
    json["hash"] = snapshot.hash;
    return json;
}

Json hardware_json(HardwareInfo const& hardware) {
    Json json = Json::object();
    if (hardware.cpu)
        json["cpu"] = *hardware.cpu;
    if (hardware.cores)
        json["cores"] = *hardware.cores;
    if (hardware.mem_gb)
        json["memGb"] = *hardware.mem_gb;
    // An empty list is left out like an unset optional; `read_hardware` gives an empty list for a
    // missing key, so the value survives the round trip.
    if (!hardware.gpu.empty())
        json["gpu"] = hardware.gpu;
    if (hardware.accelerator)
        json["accelerator"] = *hardware.accelerator;
    return json;
}

Json env_json(EnvInfo const& env) {
    Json json = Json::object();
    if (env.python)
        json["python"] = *env.python;
    json["platform"] = env.platform;
    json["app"] = env.app;
    if (env.packages) {
        Json packages = Json::object();
        packages["count"] = env.packages->count;
        packages["hash"] = env.packages->hash;
        json["packages"] = std::move(packages);
    }
    if (env.hardware)
        json["hardware"] = hardware_json(*env.hardware);
    return json;
}

Json record_json(ProvenanceRecord const& record) {
    Json json = Json::object();
    json["path"] = record.path;
    json["version"] = record.version;
    json["ts"] = record.ts;
    json["tool"] = record.tool;
    // Writes an optional text only when it is set. An empty but set text is still written, so the
    // two stay distinct when read back.
    auto const put = [&](char const* key, std::optional<std::string> const& value) {
        if (value)
            json[key] = *value;
    };
    put("sessionId", record.session_id);
    put("model", record.model);
    put("content", record.content);
    put("diff", record.diff);
    put("log", record.log);
    if (record.env)
        json["env"] = env_json(*record.env);
    put("runId", record.run_id);
    if (record.snapshot)
        json["snapshot"] = snapshot_json(*record.snapshot);
    return json;
}

// Upper bound handed to the reader for fields held in 32 bits. Without it the narrowing casts
// below would wrap: 4294967296 would become 0 and look like a real value.
constexpr std::uint64_t u32_largest = std::numeric_limits<std::uint32_t>::max();

// The `value_or` fillers never leave this function: a required key that is missing or of the wrong
// type makes `ok()` false, and the whole snapshot is dropped.
std::optional<VersionSnapshot> read_snapshot(StrictObjectReader reader) {
    VersionSnapshot snapshot;
    snapshot.path = reader.text("path", Presence::Required).value_or("");
    snapshot.size = reader.integer("size", Presence::Required).value_or(0);
    snapshot.hash = reader.text("hash", Presence::Required).value_or("");
    if (!reader.ok())
        return std::nullopt;
    return snapshot;
}

// Takes both the reader and the plain object, because the `gpu` list is picked out of the JSON
// directly while the other keys go through the reader.
std::optional<HardwareInfo> read_hardware(StrictObjectReader reader, Json const& json) {
    HardwareInfo hardware;
    hardware.cpu = reader.text("cpu", Presence::Optional);
    if (auto const cores = reader.integer("cores", Presence::Optional, u32_largest))
        hardware.cores = static_cast<std::uint32_t>(*cores);
    if (auto const memory = reader.integer("memGb", Presence::Optional, u32_largest))
        hardware.mem_gb = static_cast<std::uint32_t>(*memory);
    // A missing list is empty, but an explicit null is not a list.
    (void)reader.member("gpu");
    if (auto const gpu = json.find("gpu"); gpu != json.end()) {
        if (!gpu->is_array())
            return std::nullopt;
        // One entry that is not a string rejects the whole hardware object; the list is never kept
        // in part.
        for (Json const& name : *gpu) {
            if (!name.is_string())
                return std::nullopt;
            hardware.gpu.push_back(name.get<std::string>());
        }
    }
    hardware.accelerator = reader.text("accelerator", Presence::Optional);
    if (!reader.ok())
        return std::nullopt;
    return hardware;
}

} // namespace

Json env_info_value(EnvInfo const& env) {
    return env_json(env);
}

// Also the reader for the `env` part of a record, so a stricter or looser rule here changes which
// log lines count as records.
std::optional<EnvInfo> read_env_info(StrictObjectReader reader) {
    EnvInfo env;
    env.python = reader.text("python", Presence::Optional);
    env.platform = reader.text("platform", Presence::Required).value_or("");
    env.app = reader.text("app", Presence::Required).value_or("");
    if (Json const* packages = reader.object("packages", Presence::Optional)) {
        StrictObjectReader packages_reader = reader.nested("packages", *packages);
        PackageSnapshot snapshot;
        snapshot.count = static_cast<std::uint32_t>(
            packages_reader.integer("count", Presence::Required, u32_largest).value_or(0));
        snapshot.hash = packages_reader.text("hash", Presence::Required).value_or("");
        // The nested reader is asked for its own verdict before the snapshot is moved into the
        // environment, so a package object without its count or hash is never stored half filled.
        if (!packages_reader.ok())
            return std::nullopt;
        env.packages = std::move(snapshot);
    }
    if (Json const* hardware = reader.object("hardware", Presence::Optional)) {
        env.hardware = read_hardware(reader.nested("hardware", *hardware), *hardware);
        // Hardware that is present but malformed fails the environment; it is not treated as
        // absent. The same holds for every nested object in a record.
        if (!env.hardware)
            return std::nullopt;
    }
    if (!reader.ok())
        return std::nullopt;
    return env;
}

Json provenance_record_value(ProvenanceRecord const& record) {
    return record_json(record);
}

std::string provenance_record_json(ProvenanceRecord const& record) {
    return to_compact_json(record_json(record));
}

// Checks go from the bytes to the meaning: valid UTF-8, one JSON document, an object at the top,
// then the fields. A line that fails at any stage gives none, with no word on which stage it was.
std::optional<ProvenanceRecord> parse_provenance_record(std::string_view line) {
    if (!is_valid_utf8(line))
        return std::nullopt;
    auto const document = parse_strict_document(line);
    if (!document || !document->value.is_object())
        return std::nullopt;
    StrictObjectReader reader(document->value, "", *document);
    ProvenanceRecord record;
    record.path = reader.text("path", Presence::Required).value_or("");
    record.version =
        static_cast<std::uint32_t>(reader.integer("version", Presence::Required, u32_largest).value_or(0));
    record.ts = reader.integer("ts", Presence::Required).value_or(0);
    record.tool = reader.text("tool", Presence::Required).value_or("");
    record.session_id = reader.text("sessionId", Presence::Optional);
    record.model = reader.text("model", Presence::Optional);
    record.content = reader.text("content", Presence::Optional);
    record.diff = reader.text("diff", Presence::Optional);
    record.log = reader.text("log", Presence::Optional);
    if (Json const* env = reader.object("env", Presence::Optional)) {
        // An unset result here means a bad environment, since the key is known to be present;
        // keeping the record without it would hide that the line is damaged.
        record.env = read_env_info(reader.nested("env", *env));
        if (!record.env)
            return std::nullopt;
    }
    record.run_id = reader.text("runId", Presence::Optional);
    if (Json const* snapshot = reader.object("snapshot", Presence::Optional)) {
        record.snapshot = read_snapshot(reader.nested("snapshot", *snapshot));
        if (!record.snapshot)
            return std::nullopt;
    }
    // Last gate for the top-level fields. Until it has passed, a version or time of 0 may only be
    // a filler for a missing key.
    if (!reader.ok())
        return std::nullopt;
    return record;
}

// Holds the whole log in memory, and skips lines that do not parse without reporting them, so the
// count of records may be smaller than the count of lines.
Result<std::vector<ProvenanceRecord>> read_provenance_log(std::filesystem::path const& log_path) {
    std::vector<ProvenanceRecord> records;
    auto const bytes = read_file(log_path);
    if (!bytes) {
        std::error_code error;
        // The status is taken without following links. A link whose target is gone therefore still
        // counts as something present and gives the read error, where following it would have
        // passed for a missing log and an empty history.
        if (std::filesystem::symlink_status(log_path, error).type() == std::filesystem::file_type::not_found)
            return records;
        return bytes.error();
    }
    for (std::string_view const line : log_lines(*bytes)) {
        if (auto record = parse_provenance_record(line))
            records.push_back(std::move(*record));
    }
    return records;
}

std::filesystem::path provenance_log_path(std::filesystem::path const& workspace) {
    return workspace_data_dir(workspace) / "provenance.jsonl";
}

} // namespace tamsu
