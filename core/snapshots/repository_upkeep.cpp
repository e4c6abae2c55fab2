/*
 * Runs git's automatic gc and clears away the temporary and lock files that a git run can leave
 * behind. The sweep by age and the cleanup after a failure find temporaries through the same walk
 * but spare different ones: the sweep keeps files younger than the age limit, the cleanup keeps
 * those listed earlier or held open. For the cleanup, the list must be taken before the git run
 * starts and handed back afterwards. A file that cannot be examined or removed stays where it is,
 * without an error.
 */
#include "core/snapshots/repository_upkeep.h"

#include "tamsu/platform/process_table.h"

#include <string_view>
#include <system_error>

namespace tamsu {

namespace {

namespace fs = std::filesystem;

bool left_over(fs::directory_entry const& entry) {
    std::error_code error;
    if (!entry.is_regular_file(error) || error)
        return false;
    auto const written = entry.last_write_time(error);
    // A file written 59 minutes ago stays and one written 60 minutes ago goes; a write time in the
    // future gives a negative age, so that file stays too.
    return !error && fs::file_time_type::clock::now() - written >= git_leftover_age;
}

void remove_left_over(fs::directory_entry const& entry) {
    std::error_code ignored;
    if (left_over(entry))
        fs::remove(entry.path(), ignored);
}

// The entries of one folder whose names satisfy `wanted`; a folder that cannot be listed has none.
// Calls `visit` for the regular files of one folder whose names satisfy `wanted`; a folder that
// cannot be listed has none.
template <typename Wanted, typename Visit>
void for_each_named(fs::path const& folder, Wanted wanted, Visit visit) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return;
    for (auto const& entry : entries) {
        if (wanted(entry.path().filename().native()))
            visit(entry);
    }
}

template <typename Wanted> void sweep_folder(fs::path const& folder, Wanted wanted) {
    for_each_named(folder, wanted, remove_left_over);
}

bool is_temporary(std::string_view name) {
    return name.starts_with("tmp_");
}

bool is_two_hex_digits(std::string_view name) {
    return name.size() == 2 && name.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Calls `visit` for each temporary object and pack file that git writes in `git_folder`.
template <typename Visit> void for_each_temporary(fs::path const& git_folder, Visit visit) {
    auto const objects = git_folder / "objects";
    for_each_named(objects, is_temporary, visit);
    for_each_named(objects / "pack", is_temporary, visit);
    std::error_code error;
    fs::directory_iterator fanout(objects, error);
    if (error)
        return;
    for (auto const& entry : fanout) {
        // Loose objects lie in folders named by two hex digits, such as "3f". "pack" fails this
        // test, so its files are not visited a second time.
        if (is_two_hex_digits(entry.path().filename().native()))
            for_each_named(entry.path(), is_temporary, visit);
    }
}

} // namespace

Result<void> pack_repository(WorkspaceGit const& git) {
    return run_git(git, {"-c", "gc.autoDetach=false", "gc", "--auto", "--quiet"});
}

void sweep_git_leftovers(fs::path const& git_folder) {
    for_each_temporary(git_folder, remove_left_over);
    auto const objects = git_folder / "objects";
    auto const lock = [](std::string_view name) { return name.ends_with(".lock"); };
    sweep_folder(git_folder / "refs" / "veyra" / "snapshots", lock);
    sweep_folder(git_folder / "logs" / "refs" / "veyra" / "snapshots", lock);
    sweep_folder(objects / "info", lock);
    sweep_folder(objects / "info" / "commit-graphs", lock);
    // The whole name is compared because this folder also holds git's "index.lock", which a test
    // for the ending alone would match.
    auto const packed_refs_lock = [](std::string_view name) { return name == "packed-refs.lock"; };
    sweep_folder(git_folder, packed_refs_lock);
}

std::set<fs::path> git_temporaries(fs::path const& git_folder) {
    std::set<fs::path> found;
    for_each_temporary(git_folder, [&](fs::directory_entry const& entry) { found.insert(entry.path()); });
    return found;
}

void remove_new_git_temporaries(fs::path const& git_folder, std::set<fs::path> const& before) {
    for_each_temporary(git_folder, [&](fs::directory_entry const& entry) {
        std::error_code ignored;
        // A temporary that another git created after the list was taken is missing from `before`
        // as well, so only the check for an open file spares it.
        if (!before.contains(entry.path()) && entry.is_regular_file(ignored) &&
            !platform::file_held_open(entry.path()))
            fs::remove(entry.path(), ignored);
    });
}

} // namespace tamsu
