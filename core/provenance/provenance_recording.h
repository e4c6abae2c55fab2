#pragma once

#include "core/provenance/provenance_record.h"
#include "core/provenance/versions_store.h"
#include "core/support/result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tamsu {

// One changed file as the caller describes it.
struct FileEdit {
    std::string path;
    std::string tool;
    std::optional<std::string> session_id;
    std::optional<std::string> model;
    std::optional<std::string> content;
    std::optional<std::string> diff;
    std::optional<std::string> log;
};

// The longest `content` or `diff` kept whole, in UTF-8 bytes; a longer one is cut and marked.
constexpr std::size_t recorded_text_limit = 100'000;

// `text` whole when it fits the limit, else cut at a character boundary and marked "… [truncated]".
std::string cut_recorded_text(std::string text);

// Gives the environment a record carries; capturing it may take seconds.
using EnvironmentCapture = std::function<std::optional<EnvInfo>()>;

// The tool of a save in the application's own editors.
inline constexpr char manual_edit_tool[] = "manual-edit";

// Appends the next version of one file to the workspace's log, with a saved copy when it can be
// made, within the store's budget. The copy is taken before the environment is captured, so a
// write that lands during a slow capture cannot become this version's copy. The caller holds the
// provenance lock.
Result<ProvenanceRecord> record_provenance_entry(std::filesystem::path const& workspace, FileEdit edit,
                                                 EnvironmentCapture const& capture_environment,
                                                 std::optional<std::string> run_id,
                                                 std::uint64_t store_budget = versions_store_budget);

// The run a set of output files came from.
struct RunOrigin {
    std::string run_id;
    std::optional<std::string> session_id;
    std::optional<std::string> model;
    std::optional<std::string> command;
    std::optional<EnvInfo> env;
};

// The copies of one run's outputs may take this many bytes in all.
constexpr std::uint64_t run_copy_budget = 25'000'000;

// An output of a run that got no version, and why.
struct UnversionedOutput {
    std::string path;
    std::string reason;

    bool operator==(UnversionedOutput const&) const = default;
};

// Appends one version per output, all in one write or none; answers the outputs that are no
// longer user files and so got none. The caller holds the provenance lock.
Result<std::vector<UnversionedOutput>> record_run_output_provenance(std::filesystem::path const& workspace,
                                                                    std::vector<std::string> const& outputs,
                                                                    RunOrigin const& run);

} // namespace tamsu
