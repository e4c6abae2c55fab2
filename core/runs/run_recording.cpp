#include "core/runs/run_recording.h"

#include "core/provenance/provenance_recording.h"
#include "core/runs/run_files.h"
#include "core/support/files.h"
#include "core/support/hashing.h"
#include "core/support/log_lines.h"
#include "core/support/random.h"
#include "core/support/utf8.h"
#include "core/workspace/data_folder.h"
#include "core/workspace/locations.h"

#include <algorithm>
#include <chrono>

namespace tamsu {

namespace {

std::uint64_t now_ms() {
    auto const since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto const milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    return milliseconds > 0 ? static_cast<std::uint64_t>(milliseconds) : 0;
}

Result<void> append_run_line(std::filesystem::path const& workspace, std::string const& line) {
    // Checked before every append: a data folder planted as a link would carry the log out.
    auto const folder = open_workspace_data_dir(workspace);
    if (!folder)
        return Error("runs dir failed: " + folder.error().text());
    if (auto const failure = append_log_lines(folder->get(), "runs.jsonl",
                                              workspace_data_dir(workspace) / "runs.jsonl", line + "\n")) {
        char const* stage =
            failure->stage == AppendStage::Open ? "runs open failed: " : "runs write failed: ";
        return Error(stage + failure->reason);
    }
    return {};
}

} // namespace

std::string new_run_id(std::uint64_t start_ms, std::string const& command) {
    // The start and command alone named two runs of one command started in the same millisecond
    // alike, and the index kept only one of them; the nonce keeps every run its own.
    return "run_" + stable_text_id(std::to_string(start_ms) + ":" + command + ":" + random_hex(16));
}

std::string stored_run_log_text(std::string log) {
    if (log.size() <= stored_run_log_limit)
        return log;
    std::string cut(cut_at_char_boundary(log, stored_run_log_limit));
    cut += "\n\u2026 [truncated]";
    return cut;
}

Result<std::string> store_run_log(std::filesystem::path const& workspace, std::string const& text) {
    std::string const id = stable_text_id(text);
    auto const folder = enter_workspace_data_dir(workspace, "logs");
    if (!folder)
        return Error("log not stored: " + folder.error().text());
    std::filesystem::path const file = *folder / (id + ".txt");
    std::error_code error;
    if (std::filesystem::symlink_status(file, error).type() != std::filesystem::file_type::not_found)
        return id; // the same text was stored before
    // Through a temporary file, so a crash never leaves a partial log under the content's id.
    if (auto written = write_file_atomic(file, text); !written)
        return Error("log not stored: " + written.error().text());
    return id;
}

Result<RecordedRun> append_run_record(std::filesystem::path const& workspace, FinishedRun run,
                                      std::optional<EnvInfo> env) {
    std::uint64_t const start = run.started_at.value_or(now_ms());
    RunRecord record;
    record.run_id = new_run_id(start, run.command);
    record.ts = start / 1000;
    record.code = find_run_script(run.command, workspace);
    if (run.started_at && run.ended_at) {
        record.outputs = find_run_outputs(workspace, *run.started_at, *run.ended_at);
        if (!record.code.empty()) {
            std::erase_if(record.outputs,
                          [&](RunArtifact const& output) { return output.path == record.code.front().path; });
        }
    }
    record.inputs = find_run_inputs(run.command, record.code, record.outputs, workspace);
    // A record without the log it was given would pass for a run that printed nothing.
    if (run.log && !run.log->empty())
        record.log_hash = TRY(store_run_log(workspace, stored_run_log_text(std::move(*run.log))));

    record.session_id = std::move(run.session_id);
    record.model = std::move(run.model);
    record.command = std::move(run.command);
    record.surface = std::move(run.surface);
    record.status = std::move(run.status);
    if (run.started_at && run.ended_at && *run.ended_at >= *run.started_at)
        record.wall_ms = *run.ended_at - *run.started_at;
    record.env = std::move(env);

    TRY(append_run_line(workspace, serialize_run_record(record)));

    RecordedRun recorded;
    if (record.status == "ok" && !record.outputs.empty()) {
        std::vector<std::string> paths;
        for (auto const& output : record.outputs)
            paths.push_back(output.path);
        RunOrigin const origin{record.run_id, record.session_id, record.model, record.command, record.env};
        if (auto versioned = record_run_output_provenance(workspace, paths, origin))
            recorded.unversioned = std::move(*versioned);
        else
            for (auto& path : paths)
                recorded.unversioned.push_back({std::move(path), versioned.error().text()});
    }
    recorded.record = std::move(record);
    return recorded;
}

} // namespace tamsu
