#include "core/snapshots/git_snapshot.h"

#include "core/snapshots/damaged_ref.h"
#include "core/snapshots/git_runs.h"
#include "core/snapshots/loose_ref.h"
#include "core/snapshots/managed_gitignore.h"
#include "core/snapshots/quick_staging.h"
#include "core/snapshots/repository_upkeep.h"
#include "core/snapshots/size_guards.h"
#include "core/snapshots/snapshot_log.h"
#include "core/support/breakable_lock.h"
#include "core/support/error.h"
#include "core/support/files.h"
#include "core/support/unicode_text.h"
#include "core/support/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <unistd.h>

namespace tamsu {

namespace {

constexpr std::string_view empty_tree = "4b825dc642cb6eb9a060e54bf8d69288fbee4904";

BreakableLock<bool>& snapshot_lock() {
    static BreakableLock<bool> lock;
    return lock;
}

std::filesystem::path canonical_or_same(std::filesystem::path const& path) {
    std::error_code error;
    auto resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved;
}

bool exists_following_links(std::filesystem::path const& path) {
    std::error_code error;
    return std::filesystem::status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

// Creates a new file with the content; never through a link and never over an existing entry, since
// both would write outside what we just created.
Result<void> write_new_file(std::filesystem::path const& path, std::string_view content) {
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return last_os_error();
    std::size_t written = 0;
    while (written < content.size()) {
        ssize_t const got = ::write(fd, content.data() + written, content.size() - written);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            Error const failure = last_os_error();
            ::close(fd);
            return failure;
        }
        written += static_cast<std::size_t>(got);
    }
    if (::close(fd) != 0)
        return last_os_error();
    return {};
}

std::string trimmed_text(std::string_view bytes) {
    auto const text = decode_utf8_lossy(bytes);
    return std::string(trim_white_space(text));
}

constexpr std::string_view branch_prefix = "refs/heads/";

// An ASCII name git itself would take for a branch, as its HEAD file holds it; anything
// else (a name git would refuse, or the stand-in of a store that keeps refs elsewhere) is left
// to git to tell.
bool plain_branch_name(std::string_view name) {
    if (name.empty() || name.ends_with('/') || name.ends_with(".lock") ||
        name.find("..") != std::string_view::npos || name.find("@{") != std::string_view::npos ||
        name.find("//") != std::string_view::npos)
        return false;
    for (std::size_t at = 0; at < name.size(); ++at) {
        auto const c = static_cast<unsigned char>(name[at]);
        if (c < 0x20 || c >= 0x7F ||
            std::string_view(" ~^:?*[\\").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
        if (c == '.' && (at == 0 || name[at - 1] == '/'))
            return false;
    }
    return true;
}

// The branch HEAD names, in full and not shortened: a tag or another ref of the same short name
// must not change which snapshot ref a branch has. Read from HEAD itself, which saves a git run at
// every snapshot; git answers when the file says something else.
std::string current_branch(WorkspaceGit const& git) {
    constexpr std::uint64_t head_limit = 4096;
    if (auto const head = read_file(git.workspace / ".git" / "HEAD", head_limit)) {
        std::string_view text = *head;
        if (text.ends_with('\n'))
            text.remove_suffix(1);
        constexpr std::string_view symbolic = "ref: refs/heads/";
        if (text.starts_with(symbolic) && plain_branch_name(text.substr(symbolic.size())))
            return std::string(text.substr(symbolic.size()));
        if (!text.empty() && text.find_first_not_of("0123456789abcdef") == std::string_view::npos)
            return {};
    }
    auto options = git.options;
    options.arguments.insert(options.arguments.end(), {"symbolic-ref", "--quiet", "HEAD"});
    auto ran = run_git_captured(std::move(options), git_time_limit());
    if (!ran || !ran->status.success())
        return {};
    auto name = trimmed_text(ran->stdout_text);
    return name.starts_with(branch_prefix) ? name.substr(branch_prefix.size()) : name;
}

Result<void> prepare_repository(WorkspaceGit const& git) {
    auto const& workspace = git.workspace;
    auto const git_dir = workspace / ".git";
    if (exists_itself(git_dir))
        return {};
    TRY(init_repository(git));
    if (auto marked = write_new_file(git_dir / ".veyra-snapshots", "1"); !marked)
        return marked.error().with_prefix("could not mark snapshot repo: ");
    // A dangling link named .gitignore is the user's too: it is neither followed nor replaced.
    if (!exists_itself(workspace / ".gitignore")) {
        if (auto written = write_new_file(workspace / ".gitignore", managed_gitignore); !written)
            return written.error().with_prefix("could not write .gitignore: ");
    }
    return {};
}

Result<void> stage_workspace(WorkspaceGit const& git, std::filesystem::path const& index) {
    std::vector<std::string> arguments{"add", "-A", "--", ".",
                                       ":(exclude,glob)" + std::string(rewritten_caches) + "*"};
    // What the guards drop never enters the object store: staging leaves it out instead of
    // writing it and dropping it from the index afterwards.
    auto const guards = TRY(guards_before_staging(git, index));
    for (auto const& path : guards.large_files)
        arguments.push_back(exclude_pathspec(path));
    for (auto const& folder : guards.bulk_folders)
        arguments.push_back(exclude_pathspec(folder.name));
    auto added = run_git_indexed(git, index, arguments);
    if (!added) {
        auto const embedded = embedded_repo_paths(added.error().text());
        if (embedded.empty())
            return added.error();
        for (auto const& path : embedded)
            arguments.push_back(exclude_pathspec(path));
        TRY(run_git_indexed(git, index, arguments));
    }
    // Entries that earlier snapshots kept and that the exclusions left alone.
    if (!guards.indexed_caches.empty()) {
        std::vector<std::string> caches{"update-index", "--force-remove", "--"};
        caches.insert(caches.end(), guards.indexed_caches.begin(), guards.indexed_caches.end());
        TRY(run_git_indexed(git, index, caches));
    }
    TRY(drop_large_files(git, index, guards));
    TRY(drop_bulk_directories(git, index, guards));
    return {};
}

// The repository a workspace without its own lies in, found as git would find it: the nearest
// folder above holding a ".git".
std::optional<std::filesystem::path> enclosing_repository(std::filesystem::path const& workspace) {
    auto const folder = canonical_or_same(workspace);
    for (auto parent = folder.parent_path(); !parent.empty(); parent = parent.parent_path()) {
        if (exists_itself(parent / ".git"))
            return parent;
        if (parent == parent.root_path())
            break;
    }
    return std::nullopt;
}

// The trees of the snapshot commits this process made. A commit's tree never changes, so the tree
// of a ref that names one of them is known without a git run. Used under the snapshot lock.
std::map<std::string, std::string>& remembered_trees() {
    static std::map<std::string, std::string> trees;
    return trees;
}

void remember_tree(std::string commit, std::string tree) {
    constexpr std::size_t most_remembered = 64;
    auto& trees = remembered_trees();
    if (trees.size() >= most_remembered)
        trees.clear();
    trees.insert_or_assign(std::move(commit), std::move(tree));
}

// A damaged ref is told on standard error and in the debug log, whichever way the snapshot goes.
void tell_damage(std::string const& text) {
    std::fprintf(stderr, "workspace snapshot: %s\n", text.c_str());
    write_snapshot_debug_log(text);
}

// The last snapshot commit this process wrote on each ref of each workspace, for a ref that is
// damaged later on. Used under the snapshot lock.
std::map<std::pair<std::filesystem::path, std::string>, std::string>& last_written() {
    static std::map<std::pair<std::filesystem::path, std::string>, std::string> commits;
    return commits;
}

std::optional<CommitAndTree> commit_with_tree(WorkspaceGit const& git, std::string commit) {
    auto tree = rev_parse_verify(git, commit + "^{tree}");
    if (!tree)
        return std::nullopt;
    return CommitAndTree{std::move(commit), std::move(*tree)};
}

// The history of a damaged ref goes on from the newest commit of it that can still be read: the
// ref's own log's, else the one this process wrote last. Without one the snapshot is refused, and
// the ref stays as it is for whoever repairs it.
Result<CommitAndTree> recovered_parent(WorkspaceGit const& git, std::string const& ref,
                                       std::string const& damage) {
    std::optional<CommitAndTree> found;
    std::string_view source;
    if (auto logged = last_readable_logged_commit(git, ref)) {
        found = commit_with_tree(git, std::move(*logged));
        source = "its log";
    }
    if (!found) {
        auto const written = last_written().find({git.workspace, ref});
        if (written != last_written().end() && readable_commit(git, written->second)) {
            found = commit_with_tree(git, written->second);
            source = "the last snapshot written";
        }
    }
    std::string const named = "the snapshot ref " + ref + " of " + git.workspace.string() + " " + damage;
    if (!found) {
        std::string const refused = named + " and no earlier snapshot of it can be read; no snapshot is "
                                            "taken, so that its history is not lost: repair the ref or "
                                            "delete it to start a new one";
        tell_damage(refused);
        return Error(refused);
    }
    tell_damage(named + "; the snapshot goes on from " + found->commit + ", the newest readable commit of " +
                std::string(source));
    return std::move(*found);
}

// The commit the snapshot follows and its tree: the snapshot ref's, else HEAD's; none for a first
// snapshot of a repository without commits.
Result<std::optional<CommitAndTree>> snapshot_parent(WorkspaceGit const& git, std::string const& ref) {
    if (auto commit = loose_ref_commit(git.workspace, ref)) {
        if (auto const known = remembered_trees().find(*commit); known != remembered_trees().end())
            return std::optional(CommitAndTree{std::move(*commit), known->second});
    }
    if (auto found = ref_commit_and_tree(git, ref); found && !found->tree.empty())
        return found;
    if (auto const damage = ref_damage(git, ref))
        return std::optional(TRY(recovered_parent(git, ref, *damage)));
    auto head = rev_parse_verify(git, "HEAD");
    if (!head)
        return std::optional<CommitAndTree>();
    auto tree = rev_parse_verify(git, *head + "^{tree}");
    return std::optional(CommitAndTree{std::move(*head), tree.value_or("")});
}

Result<bool> snapshot_locked(std::filesystem::path const& workspace, std::string_view message) {
    // The configuration run comes first and stands for the check that git runs at all; only
    // when it fails is git asked for its version, to tell a missing git from a failing one. It
    // waits on git, so the search for what changed, which needs none, goes on meanwhile.
    auto const index = workspace / ".git" / "veyra-index";
    std::future<Result<WorkspaceGit>> configuring;
    try {
        configuring = std::async(std::launch::async, [&workspace] { return workspace_git(workspace); });
    } catch (std::system_error const&) {
        // No thread to spare: the run comes after the search.
    }
    auto changes = exists_following_links(workspace / ".veyra" / ".no-snapshots")
                       ? std::nullopt
                       : changes_since_last_snapshot(workspace, index);
    auto const configured = configuring.valid() ? configuring.get() : workspace_git(workspace);
    if (!configured && !git_available())
        return Error("git is not available");
    if (exists_following_links(workspace / ".veyra" / ".no-snapshots"))
        return false;
    if (!exists_itself(workspace / ".git")) {
        // A nested repository would show in the outer one's status as ours, and snapshots there
        // are the outer repository's business.
        if (auto const outer = enclosing_repository(workspace)) {
            static std::set<std::filesystem::path> reported; // under the snapshot lock
            if (reported.insert(workspace).second)
                std::fprintf(
                    stderr,
                    "workspace snapshot: %s lies inside the repository %s; no snapshots are taken there\n",
                    workspace.c_str(), outer->c_str());
            return false;
        }
    }
    if (!configured)
        return configured.error();
    auto const& git = *configured;
    TRY(prepare_repository(git));
    // Only our snapshots write the private index, and they run one at a time: a lock file found
    // now was left by a git that was killed or crashed, and would fail every later snapshot.
    std::error_code ignored;
    std::filesystem::remove(index.string() + ".lock", ignored);
    auto const ref = snapshot_ref(current_branch(git));
    // The same holds for the lock of our own ref, which would fail every later move of it.
    std::filesystem::remove(workspace / ".git" / (ref + ".lock"), ignored);
    if (!TRY(stage_changes(git, index, std::move(changes))))
        TRY(stage_workspace(git, index));
    auto const tree = trimmed_text(TRY(git_output_indexed(git, index, {"write-tree"})));
    auto const parent = TRY(snapshot_parent(git, ref));
    if (!parent && tree == empty_tree)
        return false;
    if (parent && parent->tree == tree)
        return false;
    std::vector<std::string> commit_arguments{"commit-tree", tree, "-m", std::string(message)};
    if (parent) {
        commit_arguments.push_back("-p");
        commit_arguments.push_back(parent->commit);
    }
    auto const commit = trimmed_text(TRY(git_output(git, commit_arguments)));
    if (!move_loose_ref(git.workspace, ref, commit))
        TRY(run_git(git, {"update-ref", ref, commit}));
    remember_tree(commit, tree);
    last_written().insert_or_assign({git.workspace, ref}, commit);
    return true;
}

} // namespace

bool is_home_folder(std::filesystem::path const& folder) {
    char const* home = std::getenv("HOME");
    if (!home)
        home = std::getenv("USERPROFILE");
    if (!home)
        return false;
    return canonical_or_same(home) == canonical_or_same(folder);
}

Result<void> tidy_snapshot_repository(std::filesystem::path const& workspace) {
    auto guard = snapshot_lock().lock();
    if (!guard)
        return Error("git snapshot lock poisoned");
    if (!exists_itself(workspace / ".git" / "objects"))
        return {};
    sweep_git_leftovers(workspace / ".git");
    return pack_repository(TRY(workspace_git(workspace)));
}

std::string snapshot_ref(std::string_view branch) {
    if (branch.empty())
        return "refs/veyra/snapshots/_detached";
    std::string escaped;
    for (char const c : branch) {
        if (c == '%')
            escaped += "%25";
        else if (c == '/')
            escaped += "%2F";
        else
            escaped += c;
    }
    return "refs/veyra/snapshots/" + escaped;
}

std::vector<std::string> embedded_repo_paths(std::string_view add_error) {
    std::vector<std::string> paths;
    while (!add_error.empty()) {
        std::size_t const end = add_error.find('\n');
        auto const line = add_error.substr(0, end);
        add_error = end == std::string_view::npos ? std::string_view() : add_error.substr(end + 1);
        if (line.find("does not have a commit checked out") == std::string_view::npos)
            continue;
        std::size_t const open = line.find('\'');
        if (open == std::string_view::npos)
            continue;
        std::size_t const close = line.find('\'', open + 1);
        if (close == std::string_view::npos)
            continue;
        auto path = line.substr(open + 1, close - open - 1);
        while (path.ends_with('/'))
            path.remove_suffix(1);
        paths.emplace_back(path);
    }
    return paths;
}

Result<bool> snapshot_workspace(std::filesystem::path const& workspace, std::string_view message) {
    if (is_home_folder(workspace))
        return false;
    auto guard = snapshot_lock().lock();
    if (!guard)
        return Error("git snapshot lock poisoned");
    auto const git_folder = workspace / ".git";
    auto const temporaries_before = git_temporaries(git_folder);
    auto snapshot = snapshot_locked(workspace, message);
    if (!snapshot)
        remove_new_git_temporaries(git_folder, temporaries_before);
    return snapshot;
}

} // namespace tamsu
