#include "core/snapshots/size_guards.h"

#include "core/snapshots/git_runs.h"
#include "core/snapshots/parallel_parts.h"
#include "core/support/safe_files.h"
#include "core/support/utf8.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>

namespace tamsu {

namespace {

constexpr std::uint64_t megabyte = 1024 * 1024;

std::vector<std::string> split_nul(std::string_view listing) {
    std::vector<std::string> paths;
    while (!listing.empty()) {
        std::size_t const end = listing.find('\0');
        auto const piece = listing.substr(0, end);
        if (!piece.empty())
            paths.push_back(decode_utf8_lossy(piece));
        listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
    }
    return paths;
}

std::string joined(std::vector<std::string> const& items) {
    std::string text;
    for (auto const& item : items) {
        if (!text.empty())
            text += ", ";
        text += item;
    }
    return text;
}

// Bytes of paths per git run: the system refuses to start a program whose arguments pass about
// 2 MiB, and a bulk folder of a data set easily names more than that.
constexpr std::size_t arguments_per_run = 512 * 1024;

// Takes the paths out of the private index: one git run, or more when the paths are too many for
// one argument list.
Result<void> force_remove(WorkspaceGit const& git, std::filesystem::path const& index,
                          std::vector<std::string> const& paths) {
    auto next = paths.begin();
    while (next != paths.end()) {
        std::vector<std::string> arguments{"update-index", "--force-remove", "--"};
        std::size_t bytes = 0;
        for (; next != paths.end() && (bytes == 0 || bytes + next->size() < arguments_per_run); ++next) {
            bytes += next->size() + 1;
            arguments.push_back(*next);
        }
        TRY(run_git_indexed(git, index, arguments));
    }
    return {};
}

// The size of a regular file, links followed, named relative to an open folder, so that the
// folder's own path is not looked up again for every file.
std::uint64_t size_at(int folder, char const* path) {
    struct stat facts {};
    if (::fstatat(folder, path, &facts, 0) != 0 || !S_ISREG(facts.st_mode))
        return 0;
    return static_cast<std::uint64_t>(facts.st_size);
}

// The sizes of the listed paths, each after its two-character tag.
std::vector<std::uint64_t> sizes_at(int folder, std::vector<std::string> const& tagged_paths) {
    std::vector<std::uint64_t> sizes(tagged_paths.size());
    constexpr std::size_t worth_a_thread = 1024;
    in_parallel_parts(tagged_paths.size(), worth_a_thread, [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; ++at)
            sizes[at] = size_at(folder, tagged_paths[at].c_str() + 2);
    });
    return sizes;
}

} // namespace

bool is_rewritten_cache(std::string_view staged_path) {
    return staged_path.starts_with(rewritten_caches);
}

std::uint64_t staged_size(std::filesystem::path const& workspace, std::string const& staged_path) {
    return size_at(AT_FDCWD, (workspace / staged_path).c_str());
}

Result<StagingGuards> guards_before_staging(WorkspaceGit const& git, std::filesystem::path const& index) {
    // What the private index holds after "add -A": its entries, and the files it lacks less what
    // the ignore rules leave out. Deleted entries count as nothing. The tag tells the entries
    // ("H", or "S" and "M" for the rare skipped and unmerged ones) from the files it lacks ("?").
    auto const listing = TRY(git_output_indexed(
        git, index, {"ls-files", "-z", "-t", "--cached", "--others", "--exclude-standard", "--deduplicate"}));
    auto const workspace = TRY(open_folder(git.workspace));
    auto listed = split_nul(listing);
    std::erase_if(listed, [](std::string const& tagged) { return tagged.size() < 3 || tagged[1] != ' '; });
    auto const sizes = sizes_at(workspace.get(), listed);
    StagingGuards guards;
    // Ordered by the folder name's bytes, the order of the report.
    std::map<std::string, std::uint64_t> folder_totals;
    for (std::size_t at = 0; at < listed.size(); ++at) {
        auto const& tagged = listed[at];
        bool const indexed = tagged[0] != '?';
        std::string path = tagged.substr(2);
        if (is_rewritten_cache(path)) {
            if (indexed)
                guards.indexed_caches.push_back(std::move(path));
            continue;
        }
        std::uint64_t const size = sizes[at];
        if (size >= large_file_limit) {
            if (indexed)
                guards.indexed_large_files.push_back(path);
            guards.large_files.push_back(std::move(path));
            continue;
        }
        std::size_t const slash = path.find('/');
        if (slash != std::string::npos)
            folder_totals[path.substr(0, slash)] += size;
        if (indexed)
            guards.indexed.push_back(std::move(path));
    }
    for (auto const& [name, total] : folder_totals) {
        if (total >= bulk_folder_limit)
            guards.bulk_folders.push_back({name, total});
    }
    return guards;
}

std::string exclude_pathspec(std::string const& path) {
    return ":(exclude,literal)" + path;
}

Result<void> drop_large_files(WorkspaceGit const& git, std::filesystem::path const& index,
                              StagingGuards const& guards) {
    if (!guards.indexed_large_files.empty())
        TRY(force_remove(git, index, guards.indexed_large_files));
    if (guards.large_files.empty())
        return {};
    // git keeps its paths in byte order; the line lists them the same way.
    std::vector<std::string> reported = guards.large_files;
    std::sort(reported.begin(), reported.end());
    reported.erase(std::unique(reported.begin(), reported.end()), reported.end());
    std::fprintf(stderr, "workspace snapshot: skipped %zu file(s) >= %llu MB: %s\n", reported.size(),
                 static_cast<unsigned long long>(large_file_limit / megabyte), joined(reported).c_str());
    return {};
}

Result<void> drop_bulk_directories(WorkspaceGit const& git, std::filesystem::path const& index,
                                   StagingGuards const& guards) {
    auto const& bulk_folders = guards.bulk_folders;
    if (bulk_folders.empty())
        return {};
    std::vector<std::string> kept_before;
    for (auto const& path : guards.indexed) {
        std::size_t const slash = path.find('/');
        if (slash == std::string::npos)
            continue;
        std::string_view const top(path.data(), slash);
        if (std::any_of(bulk_folders.begin(), bulk_folders.end(),
                        [&](StagingGuards::BulkFolder const& folder) { return folder.name == top; }))
            kept_before.push_back(path);
    }
    if (!kept_before.empty())
        TRY(force_remove(git, index, kept_before));
    std::vector<std::string> items;
    for (auto const& folder : bulk_folders)
        items.push_back(folder.name + "/ (" + std::to_string(folder.total / megabyte) + " MB)");
    std::fprintf(stderr, "workspace snapshot: skipped %zu bulk director%s (>= %llu MB staged): %s\n",
                 items.size(), items.size() == 1 ? "y" : "ies",
                 static_cast<unsigned long long>(bulk_folder_limit / megabyte), joined(items).c_str());
    return {};
}

} // namespace tamsu
