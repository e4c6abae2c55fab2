#include "core/snapshots/quick_staging.h"

#include "core/snapshots/private_index.h"
#include "core/snapshots/size_guards.h"
#include "core/snapshots/workspace_changes.h"
#include "core/support/ascii_text.h"
#include "core/support/safe_files.h"

#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsu {

namespace {

// A private index this large stands for a workspace where git's own walk costs no more.
constexpr std::uint64_t index_limit = 64ull << 20;
// Bytes of paths handed to one git run, well below what the system takes as arguments; more
// changes than that go to the full staging.
constexpr std::size_t most_path_bytes = 512 * 1024;

std::size_t path_bytes(std::vector<std::string> const& paths) {
    std::size_t bytes = 0;
    for (auto const& path : paths)
        bytes += path.size() + 1;
    return bytes;
}

// The files among the unindexed paths that staging would take: not ignored, and no cache. None
// when git names an embedded repository, which the full staging knows how to leave out.
std::optional<std::vector<std::string>> files_to_add(WorkspaceGit const& git,
                                                     std::filesystem::path const& index,
                                                     std::vector<std::string> const& unindexed) {
    std::vector<std::string> files;
    if (unindexed.empty())
        return files;
    std::vector<std::string> arguments{"--literal-pathspecs", "ls-files", "-z", "--others",
                                       "--exclude-standard",  "--"};
    arguments.insert(arguments.end(), unindexed.begin(), unindexed.end());
    auto const listing = git_output_indexed(git, index, arguments);
    if (!listing)
        return std::nullopt;
    std::string_view rest = *listing;
    while (!rest.empty()) {
        std::size_t const end = rest.find('\0');
        auto const path = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (path.empty() || is_rewritten_cache(path))
            continue;
        if (path.ends_with('/'))
            return std::nullopt;
        files.emplace_back(path);
    }
    return files;
}

// Whether a size guard would drop something: then the full staging drops and reports it.
bool a_guard_would_act(std::vector<WorkspaceChanges::Kept> const& sized) {
    std::map<std::string_view, std::uint64_t> folder_totals;
    for (auto const& [path, size] : sized) {
        if (size >= large_file_limit)
            return true;
        std::size_t const slash = path.find('/');
        if (slash != std::string::npos &&
            (folder_totals[std::string_view(path).substr(0, slash)] += size) >= bulk_folder_limit)
            return true;
    }
    return false;
}

// The reader knows the index of SHA-1 object ids alone; a repository made for another hash says
// so in its configuration.
bool other_object_format(int git_folder) {
    constexpr std::uint64_t config_limit = 1 << 20;
    auto const config = read_file_at(git_folder, "config", config_limit);
    if (!config)
        return true;
    return to_ascii_lower(*config).find("objectformat") != std::string::npos;
}

} // namespace

std::optional<WorkspaceChanges> changes_since_last_snapshot(std::filesystem::path const& workspace,
                                                            std::filesystem::path const& index) {
    auto const git_folder = open_folder(index.parent_path());
    if (!git_folder || other_object_format(git_folder->get()))
        return std::nullopt;
    std::string const index_name = index.filename().string();
    auto const facts = entry_facts(git_folder->get(), index_name);
    if (!facts || !S_ISREG(facts->st_mode))
        return std::nullopt;
    auto const bytes = read_file_at(git_folder->get(), index_name, index_limit);
    if (!bytes)
        return std::nullopt;
    auto const reading = read_index_entries(*bytes);
    if (reading.problem == IndexProblem::Damaged)
        ::unlinkat(git_folder->get(), index_name.c_str(), 0);
    if (reading.problem)
        return std::nullopt;
    auto changes = workspace_changes(workspace, reading.entries, facts->st_mtim, rewritten_caches);
    if (!changes || changes->needs_full_staging || path_bytes(changes->unindexed) > most_path_bytes)
        return std::nullopt;
    return std::move(*changes);
}

Result<bool> stage_changes(WorkspaceGit const& git, std::filesystem::path const& index,
                           std::optional<WorkspaceChanges> changes) {
    if (!changes)
        return false;
    auto const added = files_to_add(git, index, changes->unindexed);
    if (!added)
        return false;
    auto const workspace = open_folder(git.workspace);
    if (!workspace)
        return false;
    auto sized = std::move(changes->kept);
    for (auto const& path : *added) {
        struct stat file {};
        bool const regular =
            ::fstatat(workspace->get(), path.c_str(), &file, 0) == 0 && S_ISREG(file.st_mode);
        sized.push_back({path, regular ? static_cast<std::uint64_t>(file.st_size) : 0});
    }
    if (a_guard_would_act(sized))
        return false;
    std::vector<std::string> paths = std::move(changes->changed);
    paths.insert(paths.end(), added->begin(), added->end());
    paths.insert(paths.end(), changes->deleted.begin(), changes->deleted.end());
    if (paths.empty())
        return true;
    if (path_bytes(paths) > most_path_bytes)
        return false;
    std::vector<std::string> arguments{"update-index", "--add", "--remove", "--replace", "--"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    if (!run_git_indexed(git, index, arguments)) {
        // Whatever git refused in the index, the full staging builds a new one.
        std::error_code ignored;
        std::filesystem::remove(index, ignored);
        return false;
    }
    return true;
}

} // namespace tamsu
