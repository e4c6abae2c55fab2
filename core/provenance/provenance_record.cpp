#include "core/provenance/provenance_record.h"

#include "core/support/files.h"
#include "core/support/json.h"
#include "core/support/utf8.h"
#include "core/workspace/locations.h"

#include <limits>
#include <set>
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

// Where in the document a repeated key stood: the object's path of keys ("" for the top object,
// "/env/hardware" ...) and the key. Repeats inside values of unknown keys are harmless.
using DuplicateKeys = std::set<std::pair<std::string, std::string>>;

struct ParsedLine {
    Json value;
    DuplicateKeys duplicates;
};

std::optional<ParsedLine> parse_line_json(std::string_view text) {
    struct OpenContainer {
        std::string path;
        bool is_object = false;
        std::set<std::string> keys;
    };
    std::vector<OpenContainer> open;
    std::string pending_key;
    ParsedLine parsed;
    auto const child_path = [&](std::string_view marker) {
        if (open.empty())
            return std::string();
        return open.back().path + "/" + std::string(marker);
    };
    Json::parser_callback_t callback = [&](int, Json::parse_event_t event, Json& value) {
        switch (event) {
        case Json::parse_event_t::object_start:
            open.push_back(
                {child_path(!open.empty() && open.back().is_object ? pending_key : "[]"), true, {}});
            break;
        case Json::parse_event_t::array_start:
            open.push_back(
                {child_path(!open.empty() && open.back().is_object ? pending_key : "[]"), false, {}});
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            open.pop_back();
            break;
        case Json::parse_event_t::key:
            pending_key = value.get<std::string>();
            if (!open.back().keys.insert(pending_key).second)
                parsed.duplicates.emplace(open.back().path, pending_key);
            break;
        default:
            break;
        }
        return true;
    };
    try {
        parsed.value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/true,
                                   /*ignore_comments=*/false);
    } catch (Json::exception const&) {
        return std::nullopt;
    }
    return parsed;
}

// Reads the known members of one object; any fault makes the whole line unreadable.
class ObjectReader {
  public:
    ObjectReader(Json const& object, std::string path, DuplicateKeys const& duplicates)
        : m_object(object), m_path(std::move(path)), m_duplicates(duplicates) {}

    bool ok() const { return m_ok; }
    std::string const& path() const { return m_path; }
    DuplicateKeys const& duplicates() const { return m_duplicates; }

    // The member's value, none when missing or null; a repeated known key is a fault.
    Json const* member(char const* key) {
        if (m_duplicates.contains({m_path, key}))
            m_ok = false;
        auto const found = m_object.find(key);
        if (found == m_object.end() || found->is_null())
            return nullptr;
        return &*found;
    }

    std::optional<std::string> text(char const* key, bool required) {
        Json const* value = member(key);
        if (!value)
            return fail_if(required);
        if (!value->is_string())
            return fail();
        return value->get<std::string>();
    }

    template <typename Integer> std::optional<Integer> integer(char const* key, bool required) {
        Json const* value = member(key);
        if (!value)
            return fail_if(required);
        if (!value->is_number_unsigned() || value->get<std::uint64_t>() > std::numeric_limits<Integer>::max())
            return fail();
        return static_cast<Integer>(value->get<std::uint64_t>());
    }

    Json const* object(char const* key, bool required) {
        Json const* value = member(key);
        if (!value) {
            fail_if(required);
            return nullptr;
        }
        if (!value->is_object()) {
            m_ok = false;
            return nullptr;
        }
        return value;
    }

    void fault() { m_ok = false; }

  private:
    std::nullopt_t fail() {
        m_ok = false;
        return std::nullopt;
    }
    std::nullopt_t fail_if(bool required) {
        if (required)
            m_ok = false;
        return std::nullopt;
    }

    Json const& m_object;
    std::string m_path;
    DuplicateKeys const& m_duplicates;
    bool m_ok = true;
};

constexpr bool Required = true;
constexpr bool Optional = false;

std::optional<VersionSnapshot> read_snapshot(ObjectReader& outer, Json const& json) {
    ObjectReader reader(json, outer.path() + "/snapshot", outer.duplicates());
    VersionSnapshot snapshot;
    snapshot.path = reader.text("path", Required).value_or("");
    snapshot.size = reader.integer<std::uint64_t>("size", Required).value_or(0);
    snapshot.hash = reader.text("hash", Required).value_or("");
    if (!reader.ok())
        return std::nullopt;
    return snapshot;
}

std::optional<HardwareInfo> read_hardware(std::string const& path, DuplicateKeys const& duplicates,
                                          Json const& json) {
    ObjectReader reader(json, path, duplicates);
    HardwareInfo hardware;
    hardware.cpu = reader.text("cpu", Optional);
    hardware.cores = reader.integer<std::uint32_t>("cores", Optional);
    hardware.mem_gb = reader.integer<std::uint32_t>("memGb", Optional);
    // A missing list is empty, but an explicit null is not a list.
    if (duplicates.contains({path, "gpu"}))
        reader.fault();
    if (auto const gpu = json.find("gpu"); gpu != json.end()) {
        if (!gpu->is_array())
            return std::nullopt;
        for (Json const& name : *gpu) {
            if (!name.is_string())
                return std::nullopt;
            hardware.gpu.push_back(name.get<std::string>());
        }
    }
    hardware.accelerator = reader.text("accelerator", Optional);
    if (!reader.ok())
        return std::nullopt;
    return hardware;
}

std::optional<EnvInfo> read_env(std::string const& path, DuplicateKeys const& duplicates, Json const& json) {
    ObjectReader reader(json, path, duplicates);
    EnvInfo env;
    env.python = reader.text("python", Optional);
    env.platform = reader.text("platform", Required).value_or("");
    env.app = reader.text("app", Required).value_or("");
    if (Json const* packages = reader.object("packages", Optional)) {
        ObjectReader packages_reader(*packages, path + "/packages", duplicates);
        PackageSnapshot snapshot;
        snapshot.count = packages_reader.integer<std::uint32_t>("count", Required).value_or(0);
        snapshot.hash = packages_reader.text("hash", Required).value_or("");
        if (!packages_reader.ok())
            return std::nullopt;
        env.packages = std::move(snapshot);
    }
    if (Json const* hardware = reader.object("hardware", Optional)) {
        env.hardware = read_hardware(path + "/hardware", duplicates, *hardware);
        if (!env.hardware)
            return std::nullopt;
    }
    if (!reader.ok())
        return std::nullopt;
    return env;
}

} // namespace

Json provenance_record_value(ProvenanceRecord const& record) {
    return record_json(record);
}

std::string provenance_record_json(ProvenanceRecord const& record) {
    return to_compact_json(record_json(record));
}

std::string provenance_records_json(std::vector<ProvenanceRecord> const& records) {
    std::string text = "[";
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (index > 0)
            text += ',';
        text += provenance_record_json(records[index]);
    }
    text += ']';
    return text;
}

std::optional<ProvenanceRecord> parse_provenance_record(std::string_view line) {
    if (!is_valid_utf8(line))
        return std::nullopt;
    auto parsed = parse_line_json(line);
    if (!parsed || !parsed->value.is_object())
        return std::nullopt;
    ObjectReader reader(parsed->value, "", parsed->duplicates);
    ProvenanceRecord record;
    record.path = reader.text("path", Required).value_or("");
    record.version = reader.integer<std::uint32_t>("version", Required).value_or(0);
    record.ts = reader.integer<std::uint64_t>("ts", Required).value_or(0);
    record.tool = reader.text("tool", Required).value_or("");
    record.session_id = reader.text("sessionId", Optional);
    record.model = reader.text("model", Optional);
    record.content = reader.text("content", Optional);
    record.diff = reader.text("diff", Optional);
    record.log = reader.text("log", Optional);
    if (Json const* env = reader.object("env", Optional)) {
        record.env = read_env("/env", parsed->duplicates, *env);
        if (!record.env)
            return std::nullopt;
    }
    record.run_id = reader.text("runId", Optional);
    if (Json const* snapshot = reader.object("snapshot", Optional)) {
        record.snapshot = read_snapshot(reader, *snapshot);
        if (!record.snapshot)
            return std::nullopt;
    }
    if (!reader.ok())
        return std::nullopt;
    return record;
}

std::vector<ProvenanceRecord> read_provenance_log(std::filesystem::path const& log_path) {
    std::vector<ProvenanceRecord> records;
    auto const bytes = read_file(log_path);
    if (!bytes)
        return records;
    std::string_view rest = *bytes;
    while (!rest.empty()) {
        std::size_t const end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        if (auto record = parse_provenance_record(line))
            records.push_back(std::move(*record));
    }
    return records;
}

std::filesystem::path provenance_log_path(std::filesystem::path const& workspace) {
    return workspace_data_dir(workspace) / "provenance.jsonl";
}

} // namespace tamsu
