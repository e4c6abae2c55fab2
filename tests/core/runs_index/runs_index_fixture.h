/*
 * Builds log lines and puts them on disk for the index tests. Run lines pass through the real
 * record serializer, whereas provenance lines are assembled key by key. Text is appended as given,
 * so callers supply the line break that ends a record.
 */
#pragma once

#include "core/runs/run_record.h"
#include "core/support/json.h"
#include "tests/support/temp_dir.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace tamsu::testing {

// A run log line with the fields the index reads.
inline std::string run_line(std::string const& id, std::uint64_t ts, std::string const& status = "ok",
                            std::optional<std::string> surface = std::nullopt,
                            std::optional<std::string> session = std::nullopt) {
    RunRecord record;
    record.run_id = id;
    record.ts = ts;
    // The id is part of the command too, so a search for it can match in either place.
    record.command = "python " + id + ".py";
    record.status = status;
    // Left unset unless the caller passes one; an empty string is a different case from no
    // surface.
    record.surface = std::move(surface);
    record.session_id = std::move(session);
    return serialize_run_record(record);
}

inline std::string provenance_line(std::string const& path, std::uint32_t version, std::uint64_t ts,
                                   std::string const& tool = "write") {
    Json json = Json::object();
    json["path"] = path;
    json["version"] = version;
    json["ts"] = ts;
    json["tool"] = tool;
    return to_compact_json(json);
}

inline void append_text(std::filesystem::path const& file, std::string const& text) {
    // Makes the workspace folders on first use. The stream below is a temporary, closed at the end
    // of its statement, so the text can be read back at once.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::app) << text;
}

} // namespace tamsu::testing
