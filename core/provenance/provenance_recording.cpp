/*
 * Gives changed files their next version number, saves a copy of each where possible and appends
 * the records to the log. One entry point handles a single edit, the other all outputs of a run.
 * Both check the names, look up the highest versions, save copies and append last, so that a
 * record names a copy only after it was flushed. A copy that cannot be made does not fail the
 * call; the record then has no snapshot. The lock the caller holds keeps the numbers valid between
 * lookup and append.
 */
#include "core/provenance/provenance_recording.h"

#include "core/provenance/provenance_index.h"
#include "core/provenance/provenance_log_file.h"
#include "core/provenance/versions_store.h"
#include "core/provenance/workspace_names.h"
#include "core/support/utf8.h"
#include "core/workspace/user_files.h"

#include <algorithm>
#include <chrono>

namespace tamsu {

namespace {

std::uint64_t seconds_since_epoch() {
    auto const now = std::chrono::system_clock::now().time_since_epoch();
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
    // A clock set before 1970 gives a negative count, which would turn into a huge unsigned time;
    // it is recorded as 0.
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

std::optional<std::string> cut_if_present(std::optional<std::string> text) {
    if (!text)
        return text;
    return cut_recorded_text(std::move(*text));
}

// A save by hand that needs room takes it from the same file's earlier saves by hand, oldest
// first, before any other file's copy or any copy the agent or a run made.
std::vector<std::string> earlier_copies_by_hand(std::filesystem::path const& workspace,
                                                std::string const& relative, std::string const& tool) {
    std::vector<std::string> copies;
    if (tool != manual_edit_tool)
        return copies;
    // A history that cannot be read only costs the preferred order: with an empty list, pruning
    // goes by age alone.
    auto const records = indexed_provenance_records(workspace, relative);
    if (!records)
        return copies;
    for (auto const& record : *records) {
        // The name in the record must be the one this file and version would get. Otherwise a
        // record could put another file's copy at the front of the removal order.
        if (record.tool == manual_edit_tool && record.snapshot &&
            record.snapshot->path == saved_version_path(relative, record.version))
            copies.push_back(record.snapshot->path);
    }
    return copies;
}

} // namespace

std::string cut_recorded_text(std::string text) {
    if (text.size() <= recorded_text_limit)
        return text;
    // The limit covers the kept text, not the mark. The mark adds 16 bytes in UTF-8, so a cut text
    // can be up to 100,016 bytes long.
    std::string cut(cut_at_char_boundary(text, recorded_text_limit));
    cut += "\n\u2026 [truncated]";
    return cut;
}

Result<ProvenanceRecord> record_provenance_entry(std::filesystem::path const& workspace, FileEdit edit,
                                                 EnvironmentCapture const& capture_environment,
                                                 std::optional<std::string> run_id,
                                                 std::uint64_t store_budget) {
    std::string const relative = TRY(resolve_in_workspace(workspace, edit.path));
    TRY(check_user_file(workspace, relative));
    TRY(make_provenance_dir(workspace));

    auto const highest = TRY(highest_provenance_versions(workspace, {relative}));
    // Files without a record come back as 0, so numbering starts at 1; a file whose highest
    // version is 4 gets 5.
    std::uint32_t const version = highest.at(relative) + 1;

    // This form of the call flushes the copy itself, so nothing is left pending when the record is
    // appended below.
    auto snapshot = save_version_snapshot(workspace, relative, version, saved_copy_limit);
    // The new copy already counts towards the budget here, but it is not in the preferred list, as
    // its record is not in the log yet.
    if (snapshot)
        prune_versions_store(workspace, store_budget, earlier_copies_by_hand(workspace, relative, edit.tool));

    ProvenanceRecord record;
    record.path = relative;
    record.version = version;
    record.ts = seconds_since_epoch();
    record.tool = std::move(edit.tool);
    record.session_id = std::move(edit.session_id);
    record.model = std::move(edit.model);
    // Only content and diff are cut; the log text is kept at its full length.
    record.content = cut_if_present(std::move(edit.content));
    record.diff = cut_if_present(std::move(edit.diff));
    record.log = std::move(edit.log);
    record.env = capture_environment();
    record.run_id = std::move(run_id);
    record.snapshot = std::move(snapshot);

    // If this append fails, the copy stays behind under the same version number. A later attempt
    // reuses it when the bytes are equal.
    TRY(append_provenance_lines(workspace, provenance_record_json(record) + "\n"));
    return record;
}

Result<std::vector<UnversionedOutput>> record_run_output_provenance(std::filesystem::path const& workspace,
                                                                    std::vector<std::string> const& outputs,
                                                                    RunOrigin const& run) {
    std::vector<UnversionedOutput> unversioned;
    if (outputs.empty())
        return unversioned;
    TRY(make_provenance_dir(workspace));
    std::vector<std::string> versioned;
    for (auto const& output : outputs) {
        // A path that does not resolve fails the whole call before any version is given, while a
        // file that merely stopped being usable is reported and the rest go on.
        std::string relative = TRY(resolve_in_workspace(workspace, output));
        // What was swapped for a pipe or a link out since the run's walk gets no version.
        if (auto const usable = check_user_file(workspace, relative); !usable)
            unversioned.push_back({std::move(relative), usable.error().text()});
        else
            versioned.push_back(std::move(relative));
    }
    auto highest = TRY(highest_provenance_versions(workspace, versioned));
    // One time for the whole batch, so the records of a run agree however long the copying takes.
    std::uint64_t const ts = seconds_since_epoch();
    std::uint64_t budget_left = run_copy_budget;
    PendingFlushes pending;
    std::vector<ProvenanceRecord> records;
    for (auto& relative : versioned) {
        // The count is raised in the map, so an output listed twice gets two versions: from a
        // highest of 3, first 4 and then 5.
        std::uint32_t const version = ++highest[relative];
        ProvenanceRecord record;
        // What is left of the run's budget is the size limit for this copy. With 1,000,000 bytes
        // left, an output of 2,000,000 is recorded without a copy, and a later one of 500,000 can
        // still get one.
        record.snapshot = save_version_snapshot(workspace, relative, version, budget_left, pending);
        // The smaller of the two is taken off, so the unsigned budget can reach 0 but never wrap
        // round.
        if (record.snapshot)
            budget_left -= std::min(budget_left, record.snapshot->size);
        // The name is moved out only here, after its last use for the lookup and the copy.
        record.path = std::move(relative);
        record.version = version;
        record.ts = ts;
        record.tool = "run";
        record.session_id = run.session_id;
        record.model = run.model;
        record.log = run.command;
        record.env = run.env;
        record.run_id = run.run_id;
        records.push_back(std::move(record));
    }
    // The copies reach the disk together, each folder flushed once, before any record names them.
    bool const copies_durable = pending.flush_all();
    std::string lines;
    for (auto& record : records) {
        // The flush gives one answer for the whole batch and does not tell which copy failed, so
        // every record loses its snapshot.
        if (!copies_durable)
            record.snapshot.reset();
        lines += provenance_record_json(record);
        lines += '\n';
    }
    // Nothing is appended when every output was turned away above.
    if (!lines.empty())
        TRY(append_provenance_lines(workspace, lines));
    // The budget shrinks only when a copy with bytes in it was saved, so a run without one skips
    // the walk through the store.
    if (budget_left < run_copy_budget)
        prune_versions_store(workspace);
    return unversioned;
}

} // namespace tamsu
