#pragma once

#include "core/runs/run_record.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsu {

// The files of a run, found from nothing but its command text, its start and end and the
// workspace on disk: the script it ran, the files it changed and the files it mentions.

constexpr std::size_t run_walk_entry_limit = 50'000;
constexpr std::size_t run_output_limit = 200;
constexpr std::size_t run_input_limit = 50;
constexpr std::uint64_t run_file_hash_limit = 5'000'000;
constexpr std::uint64_t run_script_scan_limit = 1'000'000;
constexpr std::uint64_t run_output_allowance_ms = 1000;

// The script the command ran: none or one artifact.
std::vector<RunArtifact> find_run_script(std::string_view command, std::filesystem::path const& workspace);

// Files modified from `started_at` to `ended_at` plus the allowance (milliseconds since the epoch),
// depth first, never inside skipped folders.
std::vector<RunArtifact> find_run_outputs(std::filesystem::path const& workspace, std::uint64_t started_at,
                                          std::uint64_t ended_at);

// Existing workspace files that the command or the script mention, in order of first mention.
std::vector<RunArtifact> find_run_inputs(std::string_view command, std::vector<RunArtifact> const& code,
                                         std::vector<RunArtifact> const& outputs,
                                         std::filesystem::path const& workspace);

// The path below the workspace with "/" between names, compared by name and never resolved on
// disk; none outside the workspace or through "..".
std::optional<std::string> run_relative_path(std::filesystem::path const& workspace,
                                             std::filesystem::path const& path);

// The content id and size of a file. Only a regular file is read, and never past the hash limit,
// so a pipe or a device cannot hang the recording.
struct RunFileDigest {
    std::optional<std::string> hash;
    std::uint64_t size = 0;
};
RunFileDigest hash_run_file(std::filesystem::path const& path);

bool is_skipped_folder_name(std::string_view name);

} // namespace tamsu
