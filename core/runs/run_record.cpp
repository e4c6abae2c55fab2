#include "core/runs/run_record.h"

#include "core/support/strict_json.h"
#include "core/support/utf8.h"

#include <limits>

namespace tamsu {

namespace {

Json artifacts_value(std::vector<RunArtifact> const& artifacts) {
    Json list = Json::array();
    for (auto const& artifact : artifacts) {
        Json json = Json::object();
        json["path"] = artifact.path;
        // The hash is optional on reading too, so a file without one keeps that state instead of
        // gaining an empty hash.
        if (artifact.hash)
            json["hash"] = *artifact.hash;
        json["size"] = artifact.size;
        list.push_back(std::move(json));
    }
    return list;
}

// A list that is missing is empty; null is no list.
std::optional<std::vector<RunArtifact>> read_artifacts(StrictObjectReader& reader, Json const& record,
                                                       char const* key) {
    std::vector<RunArtifact> artifacts;
    // Looked up directly, before the reader is asked, so that a null list is told apart from a
    // missing one. The result is nullopt for a malformed list and an empty vector for an absent
    // one.
    if (auto const given = record.find(key); given != record.end() && given->is_null())
        return std::nullopt;
    Json const* list = reader.array(key, Presence::Optional);
    if (!list)
        return artifacts;
    for (Json const& element : *list) {
        if (!element.is_object())
            return std::nullopt;
        // Each element gets a reader of its own, and its `ok` is checked before the artifact is
        // added. An empty path or zero size put in for an unreadable field therefore does not
        // reach the list.
        StrictObjectReader artifact_reader = reader.element(key, element);
        RunArtifact artifact;
        artifact.path = artifact_reader.text("path", Presence::Required).value_or("");
        artifact.hash = artifact_reader.text("hash", Presence::Optional);
        artifact.size = artifact_reader.integer("size", Presence::Required).value_or(0);
        if (!artifact_reader.ok())
            return std::nullopt;
        artifacts.push_back(std::move(artifact));
    }
    return artifacts;
}

// One message for every way a line can fail; callers learn that it is no record, not which field
// was wrong.
Error unreadable() {
    return Error("not a run record");
}

} // namespace

Json run_record_value(RunRecord const& record) {
    Json json = Json::object();
    // An unset field leaves no key at all, rather than a null.
    auto const put = [&](char const* key, std::optional<std::string> const& value) {
        if (value)
            json[key] = *value;
    };
    json["runId"] = record.run_id;
    json["ts"] = record.ts;
    put("sessionId", record.session_id);
    put("model", record.model);
    json["command"] = record.command;
    put("surface", record.surface);
    put("host", record.host);
    put("jobId", record.job_id);
    put("remoteHardware", record.remote_hardware);
    json["status"] = record.status;
    if (record.wall_ms)
        json["wallMs"] = *record.wall_ms;
    json["code"] = artifacts_value(record.code);
    // Inputs are left out when empty, while code and outputs are written even as []. Both forms
    // read back as an empty list.
    if (!record.inputs.empty())
        json["inputs"] = artifacts_value(record.inputs);
    json["outputs"] = artifacts_value(record.outputs);
    put("logHash", record.log_hash);
    if (record.env)
        json["env"] = env_info_value(*record.env);
    return json;
}

std::string serialize_run_record(RunRecord const& record) {
    return to_compact_json(run_record_value(record));
}

Result<RunRecord> parse_run_record(std::string_view line) {
    if (!is_valid_utf8(line))
        return unreadable();
    auto const document = parse_strict_document(line);
    if (!document || !document->value.is_object())
        return unreadable();
    StrictObjectReader reader(document->value, "", *document);
    RunRecord record;
    record.run_id = reader.text("runId", Presence::Required).value_or("");
    // The largest second taken is 9223372036854775807; one more fails the read. The run index
    // relies on this when it casts `ts` to a signed integer.
    record.ts =
        reader.integer("ts", Presence::Required, std::numeric_limits<std::int64_t>::max()).value_or(0);
    record.session_id = reader.text("sessionId", Presence::Optional);
    record.model = reader.text("model", Presence::Optional);
    record.command = reader.text("command", Presence::Required).value_or("");
    record.surface = reader.text("surface", Presence::Optional);
    record.host = reader.text("host", Presence::Optional);
    record.job_id = reader.text("jobId", Presence::Optional);
    record.remote_hardware = reader.text("remoteHardware", Presence::Optional);
    record.status = reader.text("status", Presence::Required).value_or("");
    record.wall_ms = reader.integer("wallMs", Presence::Optional);
    auto code = read_artifacts(reader, document->value, "code");
    auto inputs = read_artifacts(reader, document->value, "inputs");
    auto outputs = read_artifacts(reader, document->value, "outputs");
    // Tests for malformed lists only: an empty list is still a value here and passes. It must come
    // before the lists are moved out below.
    if (!code || !inputs || !outputs)
        return unreadable();
    record.code = std::move(*code);
    record.inputs = std::move(*inputs);
    record.outputs = std::move(*outputs);
    record.log_hash = reader.text("logHash", Presence::Optional);
    if (Json const* env = reader.object("env", Presence::Optional)) {
        record.env = read_env_info(reader.nested("env", *env));
        // An environment that is present but unreadable refuses the record, since dropping it
        // would make the run look as if none had been recorded.
        if (!record.env)
            return unreadable();
    }
    if (!reader.ok())
        return unreadable();
    return record;
}

} // namespace tamsu
