#pragma once

#include "core/support/result.h"
#include "tamsu/platform/process.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tamsu {

// The git runs of a workspace snapshot: "git" from the PATH, in the workspace folder, with the
// snapshot's author and committer.

inline constexpr char const* snapshot_author_name = "Tamsu";
inline constexpr char const* snapshot_author_email = "snapshots@tamsu.invalid";

// How long one git run may take before its process group is killed. A hung git would otherwise
// hold the snapshot lock, and with it every later snapshot and every record, for good.
std::chrono::milliseconds git_time_limit();
// Tests shorten it; the value holds for the whole process.
void set_git_time_limit(std::chrono::milliseconds limit);

// Ends the git run in progress, if any, with its whole process group: at the application's stop,
// so that no git outlives it.
void kill_running_git();

// git in `workspace` with the process environment and the author, committer and locale
// variables; without the variables that would point git at another repository or index, and with
// the workspace as the work tree and the only folder where git looks for its repository.
platform::ProcessOptions git_snapshot_env(std::filesystem::path const& workspace);

// Whether "git --version" runs and succeeds.
bool git_available();

// The git of one workspace: `git_snapshot_env` with the configuration that keeps the repository's
// own programs from running, read once: the runs of one snapshot share it, as nothing but the
// snapshot itself works on the repository meanwhile.
struct WorkspaceGit {
    std::filesystem::path workspace;
    platform::ProcessOptions options;
};
Result<WorkspaceGit> workspace_git(std::filesystem::path const& workspace);

// "git init" of the workspace's own repository.
Result<void> init_repository(WorkspaceGit const& git);
Result<void> run_git(WorkspaceGit const& git, std::vector<std::string> const& arguments);
Result<void> run_git_indexed(WorkspaceGit const& git, std::filesystem::path const& index,
                             std::vector<std::string> const& arguments);
Result<std::string> git_output(WorkspaceGit const& git, std::vector<std::string> const& arguments);
Result<std::string> git_output_indexed(WorkspaceGit const& git, std::filesystem::path const& index,
                                       std::vector<std::string> const& arguments);

// The revision's object id, or none when git fails or has no answer.
std::optional<std::string> rev_parse_verify(WorkspaceGit const& git, std::string const& revision);

// The commit a ref names and that commit's tree (empty when it names no commit), or none when
// the ref does not exist or git fails.
struct CommitAndTree {
    std::string commit;
    std::string tree;
};
std::optional<CommitAndTree> ref_commit_and_tree(WorkspaceGit const& git, std::string const& ref);

// A git run's exit status and captured output, within the time limit; an error when git could not
// start or ran past the limit.
Result<platform::CapturedOutput> run_git_captured(platform::ProcessOptions options,
                                                  std::chrono::milliseconds time_limit);

} // namespace tamsu
