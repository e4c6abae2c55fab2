#include "core/snapshots/git_runs.h"

#include "core/snapshots/repository_program_settings.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace tamsu {

namespace {

std::atomic<std::chrono::milliseconds::rep> time_limit_ms{120'000};

// The process group of the git run in progress, so that the application's stop can end it.
std::mutex running_mutex;
pid_t running_group = -1;

struct RunningGroup {
    explicit RunningGroup(pid_t group) {
        std::lock_guard lock(running_mutex);
        running_group = group;
    }
    ~RunningGroup() {
        std::lock_guard lock(running_mutex);
        running_group = -1;
    }
};

// The variables with which git would work on another repository, index or object store than the
// workspace's, or read configuration given by whoever started us; the same list as git's
// "rev-parse --local-env-vars", and the pathspec switches that would change what our pathspecs
// mean.
constexpr char const* foreign_git_variables[] = {
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_CONFIG",
    "GIT_CONFIG_COUNT",
    "GIT_CONFIG_PARAMETERS",
    "GIT_OBJECT_DIRECTORY",
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_IMPLICIT_WORK_TREE",
    "GIT_GRAFT_FILE",
    "GIT_INDEX_FILE",
    "GIT_NO_REPLACE_OBJECTS",
    "GIT_REPLACE_REF_BASE",
    "GIT_PREFIX",
    "GIT_INTERNAL_SUPER_PREFIX",
    "GIT_SHALLOW_FILE",
    "GIT_COMMON_DIR",
    "GIT_LITERAL_PATHSPECS",
    "GIT_GLOB_PATHSPECS",
    "GIT_NOGLOB_PATHSPECS",
    "GIT_ICASE_PATHSPECS",
};

std::string joined(std::vector<std::string> const& arguments) {
    std::string text;
    for (auto const& argument : arguments) {
        if (!text.empty())
            text += ' ';
        text += argument;
    }
    return text;
}

// Reads both pipes to their end or until the deadline; false when the deadline came first.
bool drain_until(platform::ChildProcess& child, platform::CapturedOutput& output,
                 std::chrono::steady_clock::time_point deadline) {
    std::string* sinks[2] = {&output.stdout_text, &output.stderr_text};
    auto const end = platform::read_pipes_until_closed(
        child.stdout_pipe().get(), child.stderr_pipe().get(),
        [&] { return platform::poll_wait_until(deadline); },
        [&](int pipe, std::string_view piece) { sinks[pipe]->append(piece); }, [](int) {});
    return end == platform::OutputEnd::Closed;
}

platform::ProcessOptions indexed(platform::ProcessOptions options, std::filesystem::path const& index) {
    options.environment->set("GIT_INDEX_FILE", index.string());
    return options;
}

Result<std::string> run_checked(platform::ProcessOptions options, std::vector<std::string> const& arguments) {
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    auto ran = run_git_captured(std::move(options), git_time_limit());
    if (!ran)
        return Error("git " + joined(arguments) + " " + ran.error().text());
    if (!ran->status.success()) {
        auto const detail = decode_utf8_lossy(ran->stderr_text);
        auto const trimmed = trim_white_space(detail);
        return Error("git " + joined(arguments) + " failed" +
                     (trimmed.empty() ? std::string() : ": " + std::string(trimmed)));
    }
    return std::move(ran->stdout_text);
}

// The workspace as git names a work tree: absolute, links resolved, as git resolves the folder it
// runs in.
std::filesystem::path work_tree(std::filesystem::path const& workspace) {
    std::error_code error;
    auto resolved = std::filesystem::canonical(workspace, error);
    return error ? std::filesystem::absolute(workspace, error) : resolved;
}

Result<platform::ProcessOptions> git_without_repository_programs(std::filesystem::path const& workspace) {
    // Listing configuration runs none of its programs. Status 1 is no match, or no repository yet.
    auto options = git_snapshot_env(workspace);
    options.arguments = {"config", "-z", "--name-only", "--get-regexp", driver_sections_pattern};
    auto listed = run_git_captured(options, git_time_limit());
    if (!listed)
        return Error("git config " + listed.error().text());
    if (!listed->status.success() && listed->status.code != 1)
        return Error("git config failed: " +
                     std::string(trim_white_space(decode_utf8_lossy(listed->stderr_text))));
    options.arguments.clear();
    set_config_variables(
        *options.environment,
        repository_program_settings(listed->status.success() ? listed->stdout_text : std::string()));
    return options;
}

} // namespace

std::chrono::milliseconds git_time_limit() {
    return std::chrono::milliseconds(time_limit_ms.load());
}

void set_git_time_limit(std::chrono::milliseconds limit) {
    time_limit_ms.store(limit.count());
}

Result<platform::CapturedOutput> run_git_captured(platform::ProcessOptions options,
                                                  std::chrono::milliseconds time_limit) {
    auto const deadline = std::chrono::steady_clock::now() + time_limit;
    options.stdin_mode = platform::Stdio::Null;
    options.stdout_mode = platform::Stdio::Pipe;
    options.stderr_mode = platform::Stdio::Pipe;
    auto child = spawn_process(options);
    if (!child)
        return Error("failed to start: " + child.error().text());
    RunningGroup const running(child->pid());
    platform::CapturedOutput output;
    bool const finished = drain_until(*child, output, deadline);
    if (finished) {
        auto const left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (auto status = child->wait_for(std::max(left, std::chrono::milliseconds(0)))) {
            output.status = *status;
            return output;
        }
    }
    // The whole group goes, so that a helper git started cannot keep the work going either.
    child->kill_group();
    (void)child->wait();
    return Error("failed: no answer within " + std::to_string((time_limit.count() + 999) / 1000) + " s");
}

void kill_running_git() {
    std::lock_guard lock(running_mutex);
    if (running_group > 0)
        ::kill(-running_group, SIGKILL);
}

platform::ProcessOptions git_snapshot_env(std::filesystem::path const& workspace) {
    platform::ProcessOptions options;
    options.program = "git";
    options.working_dir = workspace;
    // git makes its folders and files as the umask says.
    options.withheld_mode_bits = 022;
    auto environment = platform::Environment::current();
    for (char const* name : foreign_git_variables)
        environment.unset(name);
    // The workspace is the work tree whatever the repository's core.worktree says, and git looks
    // for the repository in the workspace alone. GIT_DIR would pin it too, but git then no longer
    // refuses a repository another user owns.
    auto const tree = work_tree(workspace);
    environment.set("GIT_WORK_TREE", tree.string());
    environment.set("GIT_CEILING_DIRECTORIES", tree.parent_path().string());
    environment.set("GIT_AUTHOR_NAME", snapshot_author_name);
    environment.set("GIT_AUTHOR_EMAIL", snapshot_author_email);
    environment.set("GIT_COMMITTER_NAME", snapshot_author_name);
    environment.set("GIT_COMMITTER_EMAIL", snapshot_author_email);
    environment.set("LC_ALL", "C");
    options.environment = std::move(environment);
    return options;
}

bool git_available() {
    platform::ProcessOptions options;
    options.program = "git";
    options.arguments = {"--version"};
    auto ran = run_git_captured(std::move(options), git_time_limit());
    return ran && ran->status.success();
}

Result<WorkspaceGit> workspace_git(std::filesystem::path const& workspace) {
    // Not inside the braces: leaving a half-made aggregate from within TRY skips its destructors.
    auto options = TRY(git_without_repository_programs(workspace));
    return WorkspaceGit{workspace, std::move(options)};
}

Result<void> init_repository(WorkspaceGit const& git) {
    // git makes no repository for a given work tree unless told where the repository goes.
    auto options = git.options;
    options.environment->set("GIT_DIR", (work_tree(git.workspace) / ".git").string());
    TRY(run_checked(std::move(options), {"init"}));
    return {};
}

Result<void> run_git(WorkspaceGit const& git, std::vector<std::string> const& arguments) {
    TRY(run_checked(git.options, arguments));
    return {};
}

Result<void> run_git_indexed(WorkspaceGit const& git, std::filesystem::path const& index,
                             std::vector<std::string> const& arguments) {
    TRY(run_checked(indexed(git.options, index), arguments));
    return {};
}

Result<std::string> git_output(WorkspaceGit const& git, std::vector<std::string> const& arguments) {
    return run_checked(git.options, arguments);
}

Result<std::string> git_output_indexed(WorkspaceGit const& git, std::filesystem::path const& index,
                                       std::vector<std::string> const& arguments) {
    return run_checked(indexed(git.options, index), arguments);
}

std::optional<std::string> rev_parse_verify(WorkspaceGit const& git, std::string const& revision) {
    auto options = git.options;
    options.arguments.insert(options.arguments.end(), {"rev-parse", "--verify", "--quiet", revision});
    auto ran = run_git_captured(std::move(options), git_time_limit());
    if (!ran || !ran->status.success())
        return std::nullopt;
    auto const text = decode_utf8_lossy(ran->stdout_text);
    auto const trimmed = trim_white_space(text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

std::optional<CommitAndTree> ref_commit_and_tree(WorkspaceGit const& git, std::string const& ref) {
    // One run for both ids. A ref name holds no glob characters, so the pattern matches this
    // ref itself and what would lie below it, which the exact name tells apart.
    auto options = git.options;
    options.arguments.insert(options.arguments.end(),
                             {"for-each-ref", "--format=%(refname) %(objectname) %(tree)", "--", ref});
    auto ran = run_git_captured(std::move(options), git_time_limit());
    if (!ran || !ran->status.success())
        return std::nullopt;
    std::string_view listing = ran->stdout_text;
    while (!listing.empty()) {
        std::size_t const end = listing.find('\n');
        auto const line = listing.substr(0, end);
        listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
        if (!line.starts_with(ref) || line.size() <= ref.size() || line[ref.size()] != ' ')
            continue;
        auto const ids = line.substr(ref.size() + 1);
        std::size_t const blank = ids.find(' ');
        if (blank == 0 || blank == std::string_view::npos)
            return std::nullopt;
        return CommitAndTree{std::string(ids.substr(0, blank)), std::string(ids.substr(blank + 1))};
    }
    return std::nullopt;
}

} // namespace tamsu
